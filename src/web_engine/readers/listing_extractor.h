#pragma once
#include <optional>
#include <string_view>

#include "web_engine/readers/article_reader.h"

// Reads a front page or section page into a numbered headline list; none when it is no listing.
std::optional<ArticleContent> listing_extractor(std::string_view html, std::string_view site,
                                                std::string_view url);

// The same in two steps (see article_head): what the extractor takes from the whole page, then
// the listing from the text without scripts and styles.
struct ListingHead {
    std::optional<std::string> meta_title;  // from the page's meta tags
    std::optional<std::string> lead_image;
};
ListingHead listing_head(FoldedText html, std::string_view url);
std::optional<ArticleContent> listing_body(FoldedText text, ListingHead head, std::string_view site,
                                           std::string_view url);
