#pragma once
#include <string_view>

#include "web_engine/page.h"

// The Wikipedia article extract for a title; always returns a Page.
Page wikipedia_page(std::string_view title);
