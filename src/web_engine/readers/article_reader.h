#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web_engine/page.h"
#include "web_engine/text/html_search.h"

struct ArticleContent {
    std::string title;
    std::vector<Block> blocks;
};

// Reads an article page into blocks; never fails.
ArticleContent article_reader(std::string_view html, std::string_view site, std::string_view url);

// The same in two steps, for a caller that removes the page's scripts and styles in place
// between them: what the reader takes from the whole page, then the article from the text
// without scripts and styles.
struct ArticleHead {
    std::string title;                       // final, site name cut off
    std::optional<std::string> description;  // as found, for showing and for the repeat test
    std::optional<std::string> lead_image;
};
ArticleHead article_head(FoldedText html, std::string_view site, std::string_view url);
ArticleContent article_body(FoldedText text, ArticleHead head, std::string_view site, std::string_view url);
