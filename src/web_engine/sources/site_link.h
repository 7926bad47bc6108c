#pragma once
#include <initializer_list>
#include <optional>
#include <string_view>

// A link as the site rules read it: host, path and query, taken apart without decoding anything.
struct SiteLink {
    std::string_view host;                  // empty for a link relative to its page ("/l/?…")
    std::string_view path;                  // from the host's end up to '?' or '#'
    std::optional<std::string_view> query;  // after '?', up to '#'
};

// "https://host/path?query", "//host/…", "host/…" or "/path…". None when the text before the
// path is no plain lower-case host name ("wiki:x.duckduckgo.com/…").
std::optional<SiteLink> site_link(std::string_view href);

// duckduckgo.com and its subdomains (lite., html.).
bool is_duckduckgo_host(std::string_view host);
// Google's search hosts: google.com, www.google.com and the country forms (google.com.vn,
// www.google.co.uk, google.de).
bool is_google_host(std::string_view host);

// The first non-empty value of a parameter named one of `names`; an empty value when they occur
// only empty; none when none occurs. Values come as written, not decoded.
std::optional<std::string_view> query_parameter(std::string_view query, std::initializer_list<std::string_view> names);

// An address on DuckDuckGo's host that is no search: anything but its search forms and "?q="
// queries (an advert's "/y.js?ad_domain=…", a "/l/" link without a target).
bool is_duckduckgo_non_search(std::string_view url);
