#include "web_engine/clone_page.h"

// Page holds only values (strings, vectors, optionals), so its copy shares nothing.
Page clone_page(const Page& page) { return page; }
