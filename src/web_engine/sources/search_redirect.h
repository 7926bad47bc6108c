#pragma once
#include <optional>
#include <string>
#include <string_view>

// DuckDuckGo links its results through its own redirect,
// "//duckduckgo.com/l/?uddg=<percent-encoded address>&amp;rut=<token>".

// Whether an href or address is such a redirect link (with or without a usable target).
bool is_search_redirect(std::string_view href);

// The address a redirect link leads to: its "uddg" value ("&amp;" read as '&'), percent-decoded
// once, when that is a web address. None for any other link and for a redirect whose target is
// missing, empty, badly encoded or not an http(s) address.
std::optional<std::string> search_redirect_target(std::string_view href);

// The address of a web result: a redirect's target, when opening that address reads it as a web
// page; otherwise the link as written, a redirect getting "https:" when it has none. Opened, a
// redirect goes to its target as a web page (one request), whatever site it is on, or says
// that it names no address.
std::string web_result_address(std::string_view href);
