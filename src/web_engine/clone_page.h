#pragma once
#include "web_engine/page.h"

// An independent copy of every field, laid-out lines included, for the history and page cache.
Page clone_page(const Page& page);
