#include "web_engine/sources/hacker_news_page.h"

#include "web_engine/error_page.h"

// Not written yet: until it is, this page is the error page for what it was asked to show.
Page hacker_news_page() { return error_page("https://news.ycombinator.com"); }
