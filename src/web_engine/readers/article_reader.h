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
