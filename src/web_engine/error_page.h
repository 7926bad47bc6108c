#pragma once
#include <string>
#include <string_view>

#include "web_engine/page.h"

// Site line of the pages the program builds itself; a reserved name, never a real host.
inline constexpr std::string_view INTERNAL_SITE = "nimbra.internal";

// The built-in page for an address that yielded nothing: what happened and what to do next.
Page error_page(std::string_view url);
// The same page with another account of what went wrong in place of the usual paragraph.
Page error_page(std::string_view url, std::string reason);
// The page for an address too long to be fetched (MAX_ADDRESS_BYTES): it says so, and offers
// neither a retry nor a search for the address.
Page address_too_long_page(std::string_view url);
