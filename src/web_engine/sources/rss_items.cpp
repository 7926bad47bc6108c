/*
 * Walks a feed item by item with plain text search: each call finds the next bare "<item>" at or
 * after pos and the first "</item>" after it, so items written with attributes are not matched.
 */
#include "web_engine/sources/rss_items.h"

std::optional<std::string_view> next_rss_item(std::string_view feed, std::size_t& pos) {
    constexpr std::string_view OPEN = "<item>";
    constexpr std::string_view CLOSE = "</item>";
    const std::size_t open = feed.find(OPEN, pos);
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t start = open + OPEN.size();
    const std::size_t close = feed.find(CLOSE, start);
    if (close == std::string_view::npos) return std::nullopt;
    pos = close + CLOSE.size();
    return feed.substr(start, close - start);
}
