#pragma once
#include <string_view>

#include "web_engine/page.h"

inline constexpr std::string_view BING_NEWS_FRONT_PAGE = "https://www.bing.com/news";
// The query the Bing News front page and the bare "bing:" prefix search for.
inline constexpr std::string_view BING_DEFAULT_QUERY = "tin tuc";

// Headlines from the Bing News RSS search feed for the query, at most 30.
Page bing_news_page(std::string_view query);
