#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web_engine/page.h"

// Pages built from the page-data JSON that script-rendered sites embed.

// One discussion thread or post found in the document.
struct ThreadEntry {
    std::string title;                // as stored, may be empty
    std::string body;                 // trimmed post text, 31 bytes or more
    std::optional<std::string> image;  // as stored
};

// One story link found in the document.
struct LinkEntry {
    std::string title;  // trimmed, 5 bytes or more
    std::string url;    // as stored, not empty
};

std::optional<Page> page_data_page(std::string_view body, std::string_view url, std::string_view site);
// Walks the whole value (members in ascending name order), appending threads and links.
void collect_json_stories(const nlohmann::json& value, std::vector<ThreadEntry>& threads,
                          std::vector<LinkEntry>& links);
// The address a JSON value holds (a string, an array's first string, an object's "url"), read
// by read_address; none when it holds none.
std::optional<std::string> json_value_url(const nlohmann::json& value);
