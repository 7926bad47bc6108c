#pragma once
#include <vector>

#include "web_engine/sources/news_item.h"

// At most three headlines from the first Vietnamese latest-news feed that yields any; empty when
// neither does. Blocks for at most two curl runs; never fails.
std::vector<NewsItem> fetch_headlines();
