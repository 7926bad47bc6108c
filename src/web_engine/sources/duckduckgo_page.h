#pragma once
#include <string_view>

#include "web_engine/page.h"

// The DuckDuckGo results page for a query; always returns a Page.
Page duckduckgo_page(std::string_view query);
