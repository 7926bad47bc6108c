#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Text and address helpers shared by every reader of the web engine.

// Markup-free, entity-decoded, white-space-collapsed text.
std::string clean_text(std::string_view text);
// Only the character references ("&amp;", "&#233;") decoded, as clean_text decodes them.
std::string decode_character_references(std::string_view text);
// An attribute value as the page means it: its character references ("&amp;", "&#38;",
// "&#x26;") decoded once, by HTML's rules for attribute values.
std::string attribute_text(std::string_view value);
// An address a page writes in an attribute value: attribute_text read by address_text.
std::string attribute_address(std::string_view value);
// An address written as element text (an RSS link): character data unwrapped, tags dropped,
// references decoded as clean_text decodes them, trimmed of white space (no-break and wide
// spaces included, as element text is), then read by address_text.
std::string markup_address(std::string_view text);
// The page without its script, style (and similar) elements.
std::string strip_scripts_styles(std::string_view html);
// The same for a page and its ASCII-folded copy together, in place: the two stay aligned.
void strip_scripts_styles_in_place(std::string& text, std::string& folded);
// Text of the first <tag>…</tag> element of an RSS item; none when there is none.
std::optional<std::string> xml_tag_text(std::string_view item, std::string_view tag);
// The same element's text read as an address (markup_address).
std::optional<std::string> xml_tag_address(std::string_view item, std::string_view tag);
std::string url_decode(std::string_view text);
std::string url_encode(std::string_view text);
// Percent-decoding of an address that refuses a '%' without two hex digits after it; '+' stays.
std::optional<std::string> percent_decode_strict(std::string_view text);
// An address as the URL rules read what a page, a feed or a JSON answer wrote: ASCII blanks and
// control characters cut from both ends, tabs and line breaks removed inside. Nothing else
// changes (a blank inside stays). None for a "javascript:" address in any letter case: it is
// never one to follow or fetch.
std::optional<std::string> read_address(std::string_view text);
// The same, with an empty text for none (no address to follow).
std::string address_text(std::string_view text);
// Whether text begins with prefix, ASCII letters compared without regard to case (prefix in
// lower case).
bool starts_with_ascii_case(std::string_view text, std::string_view prefix);
// An address from outside that may be opened as a web page: read by address_text, then
// "http://" or "https://" (any letter case, given back in lower case; "//host" gets "https:")
// and a host, without white space or control characters. None for anything else, so no other
// scheme and nothing that curl could read as an option gets through.
std::optional<std::string> web_address(std::string_view text);
// The address without a leading "https://" or "http://" (exact bytes), for tests on its host.
std::string_view without_web_scheme(std::string_view address);
// An href made absolute against the page's address.
std::string resolve_url(std::string_view href, std::string_view base);
// Captured curl output as text: gzip undone, invalid UTF-8 replaced.
std::string body_text(std::string_view raw);
// The same for an output the caller gives up: a plain answer becomes the text without a copy.
std::string take_body_text(std::string raw);
// "12.3 MB" style sizes.
std::string format_file_size(std::uint64_t bytes);
// An unsigned decimal number: ASCII digits after at most one '+', nothing else; none when it
// does not fit in 64 bits.
std::optional<std::uint64_t> parse_decimal_u64(std::string_view text);
