#pragma once
#include <vector>

#include "main/channel.h"
#include "web_engine/sources/news_item.h"

// Thread body: fetches the home headlines once and sends them when there is at least one.
void headline_worker(Sender<std::vector<NewsItem>> sender);
