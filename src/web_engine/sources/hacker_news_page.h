#pragma once
#include <string_view>

#include "web_engine/page.h"

// The Hacker News front page; always returns a Page.
Page hacker_news_page();
