#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web_engine/page.h"

// A reader stops adding blocks as soon as its list holds more than this many.
inline constexpr std::size_t ARTICLE_BLOCK_LIMIT = 250;

// What the character scanner of the article reader needs to know about the page.
struct ArticleScanContext {
    std::string_view title;                  // final page title
    std::optional<std::string> description;  // for the repeat test, shown or not
    std::string_view page_url;               // base for links and pictures
};

// Reads the content window character by character and appends its paragraphs, headings,
// bullets, stand-alone links and pictures to blocks.
void scan_article_window(std::string_view window, const ArticleScanContext& context, std::vector<Block>& blocks);
