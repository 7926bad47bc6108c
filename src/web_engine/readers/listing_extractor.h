#pragma once
#include <optional>
#include <string_view>

#include "web_engine/readers/article_reader.h"

// Reads a front page or section page into a numbered headline list; none when it is no listing.
std::optional<ArticleContent> listing_extractor(std::string_view html, std::string_view site,
                                                std::string_view url);
