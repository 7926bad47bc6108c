/*
 * Splits a link into host, path and query as views into the caller's text, so a SiteLink must not
 * outlive that text. The host tests and query_parameter work on those pieces.
 * is_duckduckgo_non_search puts all three together.
 */
#include "web_engine/sources/site_link.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::string_view DUCKDUCKGO_DOMAIN = "duckduckgo.com";
// Where DuckDuckGo takes searches: its home page and its two plain forms.
constexpr std::array<std::string_view, 6> DUCKDUCKGO_SEARCH_PATHS = {"", "/", "/html", "/html/", "/lite", "/lite/"};

bool is_plain_host(std::string_view host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    });
}

bool is_country_code(std::string_view label) {
    return label.size() == 2 && std::all_of(label.begin(), label.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

std::optional<SiteLink> site_link(std::string_view href) {
    if (href.starts_with("https:")) {
        href.remove_prefix(6);
    } else if (href.starts_with("http:")) {
        href.remove_prefix(5);
    }
    if (href.starts_with("//")) href.remove_prefix(2);
    SiteLink link;
    // A leading '/' left after the scheme and "//" are removed marks a page-relative link with an
    // empty host: "/l/?uddg=x" gives path "/l/" and query "uddg=x".
    if (!href.starts_with('/')) {
        const std::size_t host_end = std::min(href.find_first_of("/?#"), href.size());
        link.host = href.substr(0, host_end);
        if (!is_plain_host(link.host)) return std::nullopt;
        href.remove_prefix(host_end);
    }
    // The fragment is cut first, so "?a=1#b" gives query "a=1".
    href = href.substr(0, href.find('#'));
    const std::size_t question = href.find('?');
    link.path = href.substr(0, question);
    if (question != std::string_view::npos) link.query = href.substr(question + 1);
    return link;
}

bool is_duckduckgo_host(std::string_view host) {
    if (host == DUCKDUCKGO_DOMAIN) return true;
    // The dot before the domain keeps "notduckduckgo.com" out while "html.duckduckgo.com" passes.
    return host.size() > DUCKDUCKGO_DOMAIN.size() && host.ends_with(DUCKDUCKGO_DOMAIN) &&
           host[host.size() - DUCKDUCKGO_DOMAIN.size() - 1] == '.';
}

bool is_google_host(std::string_view host) {
    if (host.starts_with("www.")) host.remove_prefix(4);
    if (!host.starts_with("google.")) return false;
    std::string_view top = host.substr(7);
    if (top == "com") return true;
    // "google.co.uk" leaves "co.uk" and then "uk", "google.com.vn" gives "vn", and "google.de"
    // stays "de"; any two lower-case letters pass.
    if (top.starts_with("com.") || top.starts_with("co.")) top.remove_prefix(top.find('.') + 1);
    return is_country_code(top);
}

std::optional<std::string_view> query_parameter(std::string_view query, std::initializer_list<std::string_view> names) {
    std::optional<std::string_view> found;
    while (true) {
        const std::size_t end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        const std::size_t equals = pair.find('=');
        const std::string_view name = pair.substr(0, equals);
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            // A name with no '=' counts as empty; with names {"url", "q"}, "q=&url=x" returns "x",
            // while "q=" alone returns an empty view.
            const std::string_view value = equals == std::string_view::npos ? std::string_view{} : pair.substr(equals + 1);
            if (!value.empty()) return value;
            found = value;
        }
        if (end == std::string_view::npos) return found;
        query.remove_prefix(end + 1);
    }
}

bool is_duckduckgo_non_search(std::string_view url) {
    const auto link = site_link(url);
    if (!link || !is_duckduckgo_host(link->host)) return false;
    const bool search_form = std::find(DUCKDUCKGO_SEARCH_PATHS.begin(), DUCKDUCKGO_SEARCH_PATHS.end(), link->path) !=
                             DUCKDUCKGO_SEARCH_PATHS.end();
    // A search path counts as a search even without a query; any other path counts only when q
    // occurs, even with an empty value.
    return !search_form && !(link->query && query_parameter(*link->query, {"q"}));
}
