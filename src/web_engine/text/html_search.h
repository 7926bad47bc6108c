#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Plain substring search helpers shared by the HTML readers. Case-blind searches run over a
// copy in which only A-Z are lowered, so positions found there address the same bytes in the
// original text.

constexpr std::size_t NOT_FOUND = std::string_view::npos;

// Copy of text with ASCII capitals lowered and every other byte left alone.
std::string fold_ascii(std::string_view text);
// Lowers ASCII capitals of text into out (reusing its storage).
void fold_ascii_into(std::string_view text, std::string& out);

// A page and its folded copy, folded once and shared by every case-blind search of the page.
struct FoldedText {
    std::string_view text;
    std::string_view folded;
};

// Which marker of the list comes first in list order among those that occur anywhere in the
// folded text, and where it first occurs. Every marker holds '=' followed by at least two bytes:
// one pass over the text's '=' bytes replaces a search of the whole text per marker.
struct MarkerHit {
    std::size_t index;
    std::size_t at;
};
std::optional<MarkerHit> first_listed_marker(std::string_view folded, std::span<const std::string_view> markers);

// First occurrence of needle in hay at or after from; NOT_FOUND when none.
std::size_t find_from(std::string_view hay, std::string_view needle, std::size_t from = 0);

bool starts_with_at(std::string_view text, std::size_t pos, std::string_view prefix);

// First white-space-separated word of text (Unicode white space).
std::string_view first_word(std::string_view text);

// The value of an attribute whose "name=" ends just before value_start: up to the matching quote
// (or the end of the text) when it starts with a quote, otherwise the first word.
std::string_view attribute_value(std::string_view tag, std::size_t value_start);

// The first address of a picture attribute value: the part before the first ',', then its
// first word (so a source-set list gives its first entry).
std::string_view first_source_address(std::string_view value);

// A link target worth following: not empty, not a fragment, not a script call.
bool is_followable_href(std::string_view href);
