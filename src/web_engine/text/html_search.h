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

// A text with its folded copy, made once per page and shared by all its case-blind searches.
struct FoldedText {
    std::string_view text;
    std::string_view folded;
};

// First occurrence of needle in hay at or after from; NOT_FOUND when none.
std::size_t find_from(std::string_view hay, std::string_view needle, std::size_t from = 0);

// Finds a needle from positions that only move forward, remembering the last answer so that a
// long stretch without the needle is scanned once, not once per question.
struct ForwardFinder {
    ForwardFinder(std::string_view hay_, std::string_view needle_) : hay(hay_), needle(needle_) {}

    std::string_view hay;
    std::string_view needle;
    std::size_t asked = 0;
    std::size_t answer = 0;
    bool known = false;

    std::size_t next(std::size_t from) {
        if (!known || from < asked || from > answer) {
            answer = find_from(hay, needle, from);
            asked = from;
            known = true;
        }
        return answer;
    }
};

struct MarkerHit {
    std::size_t index;  // in the list
    std::size_t at;     // where it first occurs
};

// Of a list of attribute markers, each holding '="' and at least one byte after it, the earliest in
// the list that occurs anywhere in text, and where it first occurs; none when none occurs.
std::optional<MarkerHit> first_listed_marker(std::string_view text, std::span<const std::string_view> markers);

// The last '<' before a position. Questions nearly always come in rising order, so each byte
// is usually looked at once.
struct LastOpenBracket {
    std::string_view text;
    std::size_t scanned_to = 0;
    std::size_t last = NOT_FOUND;

    std::size_t before(std::size_t pos);
};

bool starts_with_at(std::string_view text, std::size_t pos, std::string_view prefix);

// First white-space-separated word of text (Unicode white space).
std::string_view first_word(std::string_view text);

// The value of an attribute whose "name=" ends just before value_start: up to the matching quote
// (or the end of the text) when it starts with a quote, otherwise the first word.
std::string_view attribute_value(std::string_view tag, std::size_t value_start);

// The first address of a source set ("a.jpg 1x, b.jpg 2x"): its first word, without the commas
// that end it ("a.jpg, b.jpg 2x") or come before it. A comma inside the word is part of the
// address.
std::string_view first_source_address(std::string_view value);

// The picture address an image attribute's value gives ("src=", "data-srcset=" and the like
// name the attribute), its references decoded: a source set gives its first address; any other
// value is one whole address (attribute_address), commas and all, as image services write
// "w_600,h_400" into their paths.
std::string picture_source(std::string_view attribute, std::string_view value);

// A link target worth following: not empty, not a fragment. (Script calls never get this far:
// read_address gives none for them.)
bool is_followable_href(std::string_view href);
