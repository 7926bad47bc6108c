#include "web_engine/sources/search_redirect.h"

#include <algorithm>

#include "web_engine/fetch_page.h"
#include "web_engine/sources/download_preparation.h"
#include "web_engine/text/text_utils.h"

namespace {

constexpr std::string_view REDIRECT_DOMAIN = "duckduckgo.com";

bool is_redirect_host(std::string_view host) {
    const bool plain = std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    });
    if (!plain) return false;  // "wiki:x.duckduckgo.com" is a pseudo-address, not a host
    if (host == REDIRECT_DOMAIN) return true;
    return host.size() > REDIRECT_DOMAIN.size() && host.ends_with(REDIRECT_DOMAIN) &&
           host[host.size() - REDIRECT_DOMAIN.size() - 1] == '.';
}

// The query of a redirect link (the text after "/l/?"), or none when the href is no redirect.
std::optional<std::string_view> redirect_query(std::string_view href) {
    if (href.starts_with("https:")) {
        href.remove_prefix(6);
    } else if (href.starts_with("http:")) {
        href.remove_prefix(5);
    }
    if (href.starts_with("//")) href.remove_prefix(2);
    if (!href.starts_with("/")) {
        const std::size_t host_end = std::min(href.find_first_of("/?#"), href.size());
        if (!is_redirect_host(href.substr(0, host_end))) return std::nullopt;
        href.remove_prefix(host_end);
    }
    const std::size_t question = href.find('?');
    const std::string_view path = href.substr(0, question);
    if ((path != "/l/" && path != "/l") || question == std::string_view::npos) return std::nullopt;
    const std::string_view query = href.substr(question + 1);
    return query.substr(0, query.find('#'));
}

// The raw value of the first "uddg" parameter; none when there is no such parameter.
std::optional<std::string_view> uddg_value(std::string_view query) {
    while (!query.empty()) {
        std::size_t end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        if (pair.starts_with("uddg=")) return pair.substr(5);
        if (end == std::string_view::npos) break;
        end += query.substr(end).starts_with("&amp;") ? 5 : 1;  // the page writes '&' as "&amp;"
        query.remove_prefix(end);
    }
    return std::nullopt;
}

}  // namespace

bool is_search_redirect(std::string_view href) { return redirect_query(href).has_value(); }

std::optional<std::string> search_redirect_target(std::string_view href) {
    const auto query = redirect_query(href);
    if (!query) return std::nullopt;
    const auto value = uddg_value(*query);
    if (!value || value->empty()) return std::nullopt;
    const auto decoded = percent_decode_strict(*value);
    if (!decoded) return std::nullopt;
    return web_address(*decoded);
}

std::string web_result_address(std::string_view href) {
    if (!is_search_redirect(href)) return std::string(href);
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
