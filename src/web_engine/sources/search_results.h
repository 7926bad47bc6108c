#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "web_engine/page.h"

// One web search result.
struct WebResult {
    std::string title;    // cleaned link text, never empty
    std::string url;      // the address it names (web_result_address); never empty
    std::string snippet;  // cleaned, may be empty

    bool operator==(const WebResult&) const = default;
};

// Each result as an arrowed link line, followed by its snippet when it has one.
void append_web_results(const std::vector<WebResult>& results, std::vector<Block>& blocks);

// A search page's own address shows the query with its spaces as '+' and nothing else encoded.
std::string spaces_to_plus(std::string_view text);
