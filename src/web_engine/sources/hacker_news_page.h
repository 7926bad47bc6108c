#pragma once
#include <optional>
#include <string_view>

#include "web_engine/page.h"

// The Hacker News front page, or the built-in stories when it cannot be had; always a Page.
Page hacker_news_page();

// The page made from a search API answer; none when the answer has no "hits" list.
std::optional<Page> hacker_news_page_from_answer(std::string_view answer);

// Five built-in stories, shown when the front page cannot be fetched.
Page hacker_news_fallback_page();
