#include "web_engine/sources/wikipedia_page.h"

#include "web_engine/error_page.h"

// Not written yet: until it is, this page is the error page for what it was asked to show.
Page wikipedia_page(std::string_view title) { return error_page(title); }
