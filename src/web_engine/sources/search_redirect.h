#pragma once
#include <optional>
#include <string>
#include <string_view>

// Search engines link their results through their own redirects: DuckDuckGo's
// "//duckduckgo.com/l/?uddg=<percent-encoded address>&rut=<token>" and Google's
// "https://www.google.com/url?q=<address>&sa=U…" (or "?url=<address>"). Links come here as the
// page means them, character references already decoded.

// Whether an href or address is such a redirect link: it names a target parameter, usable or not.
bool is_search_redirect(std::string_view href);

// The address a redirect link leads to: its target parameter percent-decoded once, when that is
// a web address. None for any other link and for a redirect whose target is empty, badly
// encoded or not an http(s) address.
std::optional<std::string> search_redirect_target(std::string_view href);

// The address of a web result: a redirect's target, when opening that address reads it as a web
// page; otherwise the link as written, getting "https:" when it has no scheme ("//host/…"). Opened, a
// redirect goes to its target as a web page (one request), whatever site it is on, or says
// that it names no address.
std::string web_result_address(std::string_view href);
