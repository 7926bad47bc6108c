#pragma once
#include <optional>
#include <string_view>

#include "web_engine/page.h"

// The Wikipedia article extract for a title, from the Vietnamese edition or else the English
// one; the error page when neither has it. Always returns a Page.
Page wikipedia_page(std::string_view title);

// The page made from one edition's query answer, for the title as the caller received it;
// none when the answer holds no page with a non-empty extract.
std::optional<Page> wikipedia_page_from_answer(std::string_view answer, std::string_view argument,
                                               std::string_view host);
