/*
 * Turns any address or pseudo-URL into a Page in two steps. fetch_route picks a reader and its
 * argument by testing ordered rules, and read_routed_page calls that reader, with the generic web
 * fetch as the fallback. fetch_page logs first, refuses overlong addresses before routing, then
 * caps and bounds whatever the reader returned. Rule order matters because many tests are
 * substring matches anywhere in the address.
 */
#include "web_engine/fetch_page.h"

#include <cstdio>

#include "web_engine/sources/bing_news_page.h"
#include "web_engine/sources/duckduckgo_page.h"
#include "web_engine/sources/google_page.h"
#include "web_engine/sources/hacker_news_page.h"
#include "web_engine/sources/news_story.h"
#include "web_engine/sources/news_story_id.h"
#include "web_engine/sources/search_redirect.h"
#include "web_engine/sources/site_link.h"
#include "web_engine/readers/web_page.h"
#include "web_engine/sources/wikipedia_page.h"
#include "web_engine/sources/yahoo_news_page.h"
#include "web_engine/text_bounds.h"
#include "web_engine/text/text_utils.h"

namespace {

// Matched as substrings anywhere in the address, so a path or query that merely contains one of
// these also matches.
constexpr std::string_view GOOGLE_DOMAIN = "google.com";
constexpr std::string_view WIKIPEDIA_DOMAIN = "wikipedia.org";
constexpr std::string_view HACKER_NEWS_HOST = "news.ycombinator.com";
constexpr std::string_view DUCKDUCKGO_DOMAIN = "duckduckgo.com";
constexpr std::string_view BAOMOI_NET_DOMAIN = "baomoi.net";
constexpr std::string_view BAOMOI_COM_HOST = "baomoi.com";

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The text after the first `key`, up to the next '&' or the end.
std::string_view parameter_after(std::string_view url, std::size_t key_end) {
    // key_end is the offset just past the key: "q=cats&hl=vi" with key_end 2 gives "cats", not
    // percent-decoded.
    const std::string_view rest = url.substr(key_end);
    return rest.substr(0, rest.find('&'));
}

// Only the front page: any other address there (a discussion, a user) is an ordinary page.
bool is_hacker_news_front(std::string_view url) {
    const std::string_view rest = without_web_scheme(url);
    if (!rest.starts_with(HACKER_NEWS_HOST)) return false;
    // What follows the host, e.g. "/item?id=1", which fails; a longer host beginning with the same
    // text also leaves a non-empty path and fails.
    const std::string_view path = rest.substr(HACKER_NEWS_HOST.size());
    return path.empty() || path == "/" || path == "/news";
}

bool is_bing_news(std::string_view url) {
    return url.starts_with("bing:") || url == BING_NEWS_FRONT_PAGE ||
           url == std::string(BING_NEWS_FRONT_PAGE) + "/";
}

std::string bing_query(std::string_view url) {
    // "bing:", "bing:news" and the plain front page all use BING_DEFAULT_QUERY.
    if (!url.starts_with("bing:")) return std::string(BING_DEFAULT_QUERY);
    const std::string_view rest = url.substr(5);
    if (rest.empty() || rest == "news") return std::string(BING_DEFAULT_QUERY);
    return std::string(rest);
}

bool is_yahoo_news(std::string_view url) {
    if (url.starts_with("yahoo:")) return true;
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (!url.starts_with(scheme)) continue;
        const std::string_view rest = url.substr(scheme.size());
        if (rest == "news.yahoo.com" || rest == "news.yahoo.com/") return true;
    }
    return false;
}

// Báo Mới's .net mirror serves the same paths as its .com site, which reads better.
std::string baomoi_address(std::string_view url) {
    const std::size_t first = url.find(BAOMOI_NET_DOMAIN);
    const std::size_t start = first + BAOMOI_NET_DOMAIN.size();
    const std::size_t second = url.find(BAOMOI_NET_DOMAIN, start);
    const std::string_view rest =
        url.substr(start, second == std::string_view::npos ? std::string_view::npos : second - start);
    return "https://" + std::string(BAOMOI_COM_HOST) + std::string(rest);
}

FetchRoute route(FetchTarget target, std::string_view argument = {}) {
    return FetchRoute{target, std::string(argument)};
}

}  // namespace

FetchRoute fetch_route(std::string_view url) {
    if (url.starts_with("google:")) return route(FetchTarget::GoogleSearch, url.substr(7));
    // Links that stand for another address go there before any site rule sees their text.
    if (news_story_id(url)) return route(FetchTarget::NewsStory, url);
    if (is_search_redirect(url)) {
        const auto target = search_redirect_target(url);
        // A redirect with no extractable target becomes BadRedirect, shown as an error page naming
        // the link.
        return target ? route(FetchTarget::WebPage, *target) : route(FetchTarget::BadRedirect, url);
    }
    // An advert or any other page of DuckDuckGo's is a page, whatever its parameters name.
    if (is_duckduckgo_non_search(url)) return route(FetchTarget::WebPage, url);
    if (contains(url, GOOGLE_DOMAIN)) {
        const std::size_t q = url.find("q=");
        // Any address containing the Google domain is a search: its q= value is the query, or the
        // whole address when q= is absent.
        return route(FetchTarget::GoogleSearch, q == std::string_view::npos ? url : parameter_after(url, q + 2));
    }
    if (url.starts_with("wiki:")) return route(FetchTarget::Wikipedia, url.substr(5));
    if (contains(url, WIKIPEDIA_DOMAIN)) {
        const std::size_t wiki = url.find("/wiki/");
        if (wiki != std::string_view::npos) return route(FetchTarget::Wikipedia, url.substr(wiki + 6));
    }
    // Any address containing "hackernews" also goes to the front-page reader, which takes no
    // argument.
    if (is_hacker_news_front(url) || contains(url, "hackernews")) return route(FetchTarget::HackerNews);
    if (url.starts_with("ddg:")) return route(FetchTarget::DuckDuckGo, url.substr(4));
    if (contains(url, DUCKDUCKGO_DOMAIN)) return route(FetchTarget::DuckDuckGo, url);
    // Tested after the Google and DuckDuckGo substring rules, so a search: text containing either
    // domain goes to that rule instead.
    if (url.starts_with("search:")) return route(FetchTarget::GoogleSearch, url.substr(7));
    if (contains(url, BAOMOI_NET_DOMAIN)) return route(FetchTarget::WebPage, baomoi_address(url));
    if (is_bing_news(url)) return route(FetchTarget::BingNews, bing_query(url));
    if (is_yahoo_news(url)) {
        // Addresses mentioning .html or /articles/ get the generic reader; the rest get the Yahoo
        // news reader, without an argument.
        if (contains(url, ".html") || contains(url, "/articles/")) return route(FetchTarget::WebPage, url);
        return route(FetchTarget::YahooNews);
    }
    return route(FetchTarget::WebPage, url);
}

namespace {

Page read_routed_page(const FetchRoute& chosen) {
    switch (chosen.target) {
        case FetchTarget::GoogleSearch: return google_search_page(chosen.argument);
        case FetchTarget::Wikipedia: return wikipedia_page(chosen.argument);
        case FetchTarget::HackerNews: return hacker_news_page();
        case FetchTarget::DuckDuckGo: return duckduckgo_page(chosen.argument);
        case FetchTarget::BingNews: return bing_news_page(chosen.argument);
        case FetchTarget::YahooNews: return yahoo_news_page();
        case FetchTarget::NewsStory: return news_story_page(chosen.argument);
        case FetchTarget::BadRedirect:
            return error_page(chosen.argument, "Liên kết '" + shown_address(chosen.argument) +
                                                   "' không chứa địa chỉ trang web hợp lệ để mở.");
        case FetchTarget::WebPage: break;
    }
    // WebPage breaks out of the switch, so the generic fetch serves WebPage routes.
    return fetch_html_page(chosen.argument);
}

}  // namespace

Page fetch_page(std::string_view url) {
    // Checked before routing, so an overlong address reaches no reader.
    const bool too_long = is_overlong_address(url);
    const std::string line =
        (too_long ? "[WebEngine] Address too long to fetch: " : "[WebEngine] Fetching: ") + shown_address(url) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    if (too_long) return address_too_long_page(url);
    Page page = read_routed_page(fetch_route(url));
    // Every reader has its own, smaller limits; these hold whatever a reader lets through.
    if (page.blocks.size() > MAX_PAGE_BLOCKS) page.blocks.resize(MAX_PAGE_BLOCKS);
    bound_page_texts(page);
    return page;
}
