#pragma once
#include <string_view>

#include "web_engine/page.h"

// The Yahoo News headlines page; always returns a Page.
Page yahoo_news_page();
