#pragma once
#include <string>

// One home-screen headline.
struct NewsItem {
    std::string title;
    std::string meta;  // the line shown beside the title
    std::string link;  // opened when the headline is chosen

    bool operator==(const NewsItem&) const = default;
};
