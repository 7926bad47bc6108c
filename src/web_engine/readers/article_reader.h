#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "web_engine/page.h"

struct ArticleContent {
    std::string title;
    std::vector<Block> blocks;
};

// Reads an article page into blocks; never fails.
ArticleContent article_reader(std::string_view html, std::string_view site, std::string_view url);
// The same for a page and its ASCII-folded copy, both owned by the caller, who gets them back
// without their script and style elements: no copy of the page is made.
ArticleContent article_reader_in_place(std::string& html, std::string& folded, std::string_view site,
                                       std::string_view url);
