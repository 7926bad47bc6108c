#pragma once
#include <string_view>
#include <vector>

#include "web_engine/page.h"
#include "web_engine/sources/search_results.h"

// At most 12 results read from a DuckDuckGo lite result page, in page order.
std::vector<WebResult> read_lite_results(std::string_view html);

// Posts the query to the DuckDuckGo lite form; empty on any failure.
std::vector<WebResult> duckduckgo_lite_search(std::string_view query);

// The DuckDuckGo results page for a query, or the Wikipedia page for it when the search finds
// nothing; always returns a Page.
Page duckduckgo_page(std::string_view query);
