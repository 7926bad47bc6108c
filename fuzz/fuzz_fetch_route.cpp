// Any address, pseudo-URL or typed text is routed to exactly one reader, and what that reader is
// given comes from the address: a search or title is a piece of it, a web page is the address
// itself (or its Báo Mới rewrite, or the target of a search redirect), and the fixed pages take
// nothing. Routing alone runs no curl.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "web_engine/fetch_page.h"
#include "web_engine/sources/bing_news_page.h"
#include "web_engine/sources/news_story_id.h"
#include "web_engine/sources/search_redirect.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

bool is_part_of(std::string_view part, std::string_view whole) { return whole.find(part) != std::string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view url(reinterpret_cast<const char*>(data), size);
    const FetchRoute chosen = fetch_route(url);
    const std::string_view argument = chosen.argument;
    switch (chosen.target) {
        case FetchTarget::GoogleSearch:
        case FetchTarget::Wikipedia:
        case FetchTarget::DuckDuckGo:
            require(is_part_of(argument, url));
            break;
        case FetchTarget::BingNews:
            require(argument == BING_DEFAULT_QUERY || (url.starts_with("bing:") && url.substr(5) == argument));
            break;
        case FetchTarget::HackerNews:
        case FetchTarget::YahooNews:
            require(argument.empty());
            break;
        case FetchTarget::WebPage:
            require(argument == url || (is_part_of("baomoi.net", url) && argument.starts_with("https://baomoi.com")) ||
                    search_redirect_target(url) == argument);
            break;
        case FetchTarget::NewsStory:
            require(argument == url && news_story_id(url).has_value());
            break;
        case FetchTarget::BadRedirect:
            require(argument == url && is_search_redirect(url) && !search_redirect_target(url));
            break;
    }

    // Prefixed forms go where their prefix says, whatever follows.
    const std::string query = "google:" + std::string(url);
    const FetchRoute google = fetch_route(query);
    require(google.target == FetchTarget::GoogleSearch && google.argument == url);
    if (url.starts_with("wiki:") && !is_part_of("google.com", url)) {
        require(chosen.target == FetchTarget::Wikipedia && argument == url.substr(5));
    }
    return 0;
}
