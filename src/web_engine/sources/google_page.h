#pragma once
#include <string_view>

#include "web_engine/page.h"

// The Google search page: suggestions and news beside web results; always returns a Page.
Page google_search_page(std::string_view query);
