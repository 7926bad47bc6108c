#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web_engine/text/html_search.h"

// Page-metadata helpers used by the page readers.

// Cleaned content of the first meta tag found for the keys, tried key by key.
std::optional<std::string> meta_content(FoldedText html, const std::vector<std::string>& keys);
std::optional<std::string> meta_content(std::string_view html, const std::vector<std::string>& keys);
// Absolute address of the page's lead image.
std::optional<std::string> find_lead_image(FoldedText html, std::string_view page_url);
std::optional<std::string> find_lead_image(std::string_view html, std::string_view page_url);
// The title without trailing site-name parts, trimmed.
std::string strip_title_suffix(std::string_view title, std::string_view site);
