#include "web_engine/sources/search_redirect.h"

#include "web_engine/fetch_page.h"
#include "web_engine/sources/download_preparation.h"
#include "web_engine/sources/site_link.h"
#include "web_engine/text/text_utils.h"

namespace {

// The target parameter of a redirect link as written; none when the href is no redirect.
std::optional<std::string_view> redirect_parameter(std::string_view href) {
    const auto link = site_link(href);
    if (!link || !link->query) return std::nullopt;
    if (link->host.empty() || is_duckduckgo_host(link->host)) {
        if (link->path != "/l/" && link->path != "/l") return std::nullopt;
        return query_parameter(*link->query, {"uddg"});
    }
    if (is_google_host(link->host) && link->path == "/url") return query_parameter(*link->query, {"url", "q"});
    return std::nullopt;
}

}  // namespace

bool is_search_redirect(std::string_view href) { return redirect_parameter(href).has_value(); }

std::optional<std::string> search_redirect_target(std::string_view href) {
    const auto value = redirect_parameter(href);
    if (!value || value->empty()) return std::nullopt;
    const auto decoded = percent_decode_strict(*value);
    if (!decoded) return std::nullopt;
    return web_address(*decoded);
}

std::string web_result_address(std::string_view href) {
    // A scheme-relative result ("//host/…") is read over https, as the results page itself is.
    if (!is_search_redirect(href)) return href.starts_with("//") ? "https:" + std::string(href) : std::string(href);
    const auto target = search_redirect_target(href);
    // A target that a site rule would read another way (an encyclopedia article, an address
    // taken for a search) keeps its redirect link, which opens exactly that page. A file is
    // always named itself: the shell offers files for download before any rule is asked.
    if (target) {
        if (is_downloadable_url(*target)) return *target;
        const FetchRoute route = fetch_route(*target);
        if (route.target == FetchTarget::WebPage && route.argument == *target) return *target;
    }
    return href.starts_with("//") ? "https:" + std::string(href) : std::string(href);
}
