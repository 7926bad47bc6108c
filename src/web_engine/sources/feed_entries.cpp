/*
 * Turns one feed story into page blocks appended to the caller's list, so stories numbered in turn
 * follow each other on the page.
 */
#include "web_engine/sources/feed_entries.h"

#include "web_engine/page_blocks.h"

void append_feed_entry(std::vector<Block>& blocks, std::size_t number, FeedEntry entry, std::string_view source) {
    std::string line = std::to_string(number) + ". " + std::move(entry.title);
    if (entry.link.empty()) {
        blocks.push_back(text_block(BlockKind::Heading, std::move(line)));
    } else {
        blocks.push_back(link_block(std::move(line), std::move(entry.link)));
    }
    if (!entry.description.empty()) blocks.push_back(text_block(BlockKind::Paragraph, std::move(entry.description)));
    // No separator is added between `source` and the date, so `source` must end with its own, as
    // the feed page's "Nguồn: site • " does.
    if (!entry.date.empty()) blocks.push_back(text_block(BlockKind::Meta, std::string(source) + entry.date));
}
