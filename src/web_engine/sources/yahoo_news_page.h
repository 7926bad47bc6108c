#pragma once
#include <optional>
#include <string_view>

#include "web_engine/page.h"

// The Yahoo News headlines page; always returns a Page.
Page yahoo_news_page();

// The page made from the feed text, or from no feed at all when curl could not be run.
Page yahoo_news_page_from_feed(std::optional<std::string_view> feed);
