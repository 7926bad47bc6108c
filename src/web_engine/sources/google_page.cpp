#include "web_engine/sources/google_page.h"

#include "web_engine/error_page.h"

// Not written yet: until it is, this page is the error page for what it was asked to show.
Page google_search_page(std::string_view query) { return error_page(query); }
