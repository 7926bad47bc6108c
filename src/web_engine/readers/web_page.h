#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web_engine/page.h"
#include "web_engine/text/html_search.h"

// Any web address as a Page: fetched once, then read by the first reader that fits. Never fails;
// a fetch that brings nothing back gives the error page.
Page fetch_html_page(std::string_view url);

// The curl options of every page read for reading (before the address): time limit, browser
// identity, compressed answers welcome.
std::vector<std::string> page_request_options();

// The Page for a fetched body (`body_text` of the answer) of the given url: what
// fetch_html_page does once curl has answered. The body is read in place.
Page read_html_page(std::string body, std::string_view url);

// The article described by the page's first JSON-LD script, when it carries a headline and a
// real body text.
std::optional<Page> json_ld_page(std::string_view body, std::string_view page_url, std::string_view site);

// Whether the page looks like a single article rather than a front or section page.
bool has_article_signs(FoldedText body);
bool has_article_signs(std::string_view body);
