/*
 * Turns search results into page blocks, appending to the caller's list without clearing it;
 * spaces_to_plus changes only spaces, leaving any '+' already in the query as it is.
 */
#include "web_engine/sources/search_results.h"

#include "web_engine/page_blocks.h"

void append_web_results(const std::vector<WebResult>& results, std::vector<Block>& blocks) {
    for (const WebResult& result : results) {
        blocks.push_back(link_block("→ " + result.title, result.url));
        if (!result.snippet.empty()) blocks.push_back(text_block(BlockKind::Paragraph, result.snippet));
    }
}

std::string spaces_to_plus(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == ' ') c = '+';
    }
    return out;
}
