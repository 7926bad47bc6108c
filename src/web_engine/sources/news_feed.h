#pragma once
#include <string_view>

#include "web_engine/page.h"

// A news feed opened by its own address: RSS 2.0, RSS 1.0 (RDF) or Atom, told by its root
// element, whatever the address looks like.
bool is_news_feed(std::string_view body);

// The feed as a page: its title, then each story in order linked to its own address with its own
// title, its description and its date, as the other feed pages show them. At most 30 stories.
Page news_feed_page(std::string_view body, std::string_view page_url, std::string_view site);
