#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "web_engine/clone_page.h"  // callers that keep pages copy them with this
#include "web_engine/error_page.h"
#include "web_engine/page.h"

// Which reader an address goes to, and what that reader is given.
enum class FetchTarget : std::uint8_t {
    GoogleSearch,
    Wikipedia,
    HackerNews,
    DuckDuckGo,
    BingNews,
    YahooNews,
    WebPage,
    NewsStory,     // a Google News story, opened at its publisher
    BadRedirect,   // a search redirect link that names no web address
};

struct FetchRoute {
    FetchTarget target = FetchTarget::WebPage;
    std::string argument;  // query, title or address; empty for the pages that take none
};

// The routing decision for an address, pseudo-URL or bare text: the first matching rule wins.
FetchRoute fetch_route(std::string_view url);

// Turns any address, pseudo-URL or bare text into a Page; never fails. Logs the address first.
Page fetch_page(std::string_view url);
