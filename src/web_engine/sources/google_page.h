#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "web_engine/page.h"
#include "web_engine/sources/search_results.h"

// One related search offered by the suggestion service.
struct SearchSuggestion {
    std::string text;  // the line shown
    std::string link;  // an address, or a "google:" search

    bool operator==(const SearchSuggestion&) const = default;
};

// One story of the news search feed.
struct NewsResult {
    std::string title;
    std::string link;
    std::string source;
    std::string date;  // may be empty

    bool operator==(const NewsResult&) const = default;
};

// At most 6 suggestions from the suggestion service's answer, leaving out the query itself.
std::vector<SearchSuggestion> read_suggestions(std::string_view answer, std::string_view q);

// At most 12 stories from the news search feed.
std::vector<NewsResult> read_news_results(std::string_view feed);

// The date shown for a story: the day, month and year of an RFC 822 publication text, or the
// text unchanged when it is not of that form.
std::string news_date(std::string_view published);

// The page for a trimmed query and what the three sources brought.
Page google_page_from(std::string_view q, const std::vector<SearchSuggestion>& suggestions,
                      const std::vector<NewsResult>& news, const std::vector<WebResult>& web);

// The Google search page: news, web results and related searches; always returns a Page.
Page google_search_page(std::string_view query);
