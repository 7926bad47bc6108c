#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "web_engine/page.h"

// One story of a feed as the feed pages show it.
struct FeedEntry {
    std::string title;        // cleaned, not empty
    std::string link;         // empty when the feed names no address for it
    std::string description;  // cleaned, may be empty
    std::string date;         // as the feed writes it, may be empty
};

// The entry's blocks: "n. title" linked to its address (a heading when it has none), its
// description, then `source` and its date when it has one.
void append_feed_entry(std::vector<Block>& blocks, std::size_t number, FeedEntry entry, std::string_view source);
