#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "web_engine/page.h"

// Bounds on texts a page may hold whatever the site sends. A real address is a few hundred bytes
// and a real title a line or two; the bounds lie far above both, so only hostile or broken pages
// meet them, and then a 16 MB address or title costs no more than a short one.

// An address longer than this is never fetched.
inline constexpr std::size_t MAX_ADDRESS_BYTES = 16 * 1024;
// The text and addresses of a page's blocks together, more than the longest real article holds;
// what lies past it is left out. It bounds what a page costs to show and to keep in the cache.
inline constexpr std::size_t MAX_PAGE_TEXT_BYTES = std::size_t{4} << 20;
// Titles are cut to this, ending in "...": a few lines, twice the longest real ones.
inline constexpr std::size_t MAX_TITLE_BYTES = 512;
// Where an address too long to be fetched is shown as text (the error page, the log), it is cut
// to this, ending in "...": a few lines at the most.
inline constexpr std::size_t SHOWN_ADDRESS_BYTES = 300;

inline bool is_overlong_address(std::string_view address) { return address.size() > MAX_ADDRESS_BYTES; }

// The address itself, or for an over-long one its first MAX_ADDRESS_BYTES + 1 bytes: still too
// long to be fetched, and small to keep.
inline std::string_view bounded_address(std::string_view address) {
    return is_overlong_address(address) ? address.substr(0, MAX_ADDRESS_BYTES + 1) : address;
}

// The text itself when it has at most `max_bytes` bytes; otherwise its longest start within
// them that ends on a character boundary, followed by "...".
std::string shortened_text(std::string_view text, std::size_t max_bytes);

// An address as the program shows it in a text: whole, unless it is too long to be fetched.
inline std::string shown_address(std::string_view address) {
    return is_overlong_address(address) ? shortened_text(address, SHOWN_ADDRESS_BYTES) : std::string(address);
}

// A link's address resolved against the page's. One too long to be fetched is resolved from its
// start alone; should that come out short (dot segments), it is kept as written, cut, so that
// it stays too long.
std::string bounded_link(std::string_view href, std::string_view page_url);

// Cuts the page's title, its title blocks, its link addresses and its text to their bounds.
void bound_page_texts(Page& page);
