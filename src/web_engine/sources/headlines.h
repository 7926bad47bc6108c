#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web_engine/sources/news_item.h"

// At most three headlines from the first Vietnamese latest-news feed that yields any; empty when
// neither does. Blocks for at most two curl runs; never fails.
std::vector<NewsItem> fetch_headlines();

// At most three headlines from one feed's text, named after the feed in their meta lines.
std::vector<NewsItem> read_headline_items(std::string_view feed, std::string_view feed_name);

// The line under a headline, from the story's publication text (none when the item has none).
std::string headline_meta(std::optional<std::string_view> published, std::string_view feed_name);
