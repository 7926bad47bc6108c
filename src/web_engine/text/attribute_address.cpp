#include <algorithm>
#include <cstdint>

#include "web_engine/text/named_entities.h"
#include "web_engine/text/text_utils.h"
#include "base/utf8.h"

// A browser decodes the character references of an attribute value before it reads the value
// as an address; a page that writes "a.jpg?w=1&amp;h=2" means "a.jpg?w=1&h=2". The rules are
// HTML's own, which are not the looser ones clean_text uses for shown text.

namespace {

constexpr std::size_t NONE = std::string_view::npos;
constexpr std::uint32_t PAST_UNICODE = 0x110000;

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

int digit_value(char c, int base) {
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// What HTML makes of the numbers 0x80 to 0x9F: the characters of Windows-1252 at those bytes
// (the five it leaves unassigned stay as they are).
constexpr char16_t C1_CHARACTERS[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t numbered_character(std::uint32_t number) {
    if (number == 0 || number >= PAST_UNICODE || (number >= 0xD800 && number <= 0xDFFF)) return 0xFFFD;
    if (number >= 0x80 && number <= 0x9F) return C1_CHARACTERS[number - 0x80];
    return number;
}

// "&#38;", "&#x26", "&#X26;": digits after the '#' at `hash`, the ';' optional. Where the
// reference ends, its character appended to out; NONE when no digit follows.
std::size_t numeric_reference(std::string_view text, std::size_t hash, std::string& out) {
    std::size_t i = hash + 1;
    int base = 10;
    if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    }
    const std::size_t digits = i;
    std::uint32_t number = 0;
    for (int d; i < text.size() && (d = digit_value(text[i], base)) >= 0; ++i) {
        // Held at the first value past Unicode: any longer number means the same.
        number = std::min<std::uint32_t>(number * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d),
                                         PAST_UNICODE);
    }
    if (i == digits) return NONE;
    if (i < text.size() && text[i] == ';') ++i;
    append_utf8(out, numbered_character(number));
    return i;
}

// "&amp;" and, for the older names, "&amp" when neither a letter, a digit nor '=' follows it
// (so "?a=1&copy=2" keeps its parameter). Where the reference ends, its characters appended to
// out; NONE when the name there is no reference.
std::size_t named_reference_at(std::string_view text, std::size_t name_start, std::string& out) {
    std::size_t end = name_start;
    while (end < text.size() && end - name_start <= LONGEST_NAMED_REFERENCE && is_ascii_alnum(text[end])) ++end;
    const std::string_view name = text.substr(name_start, end - name_start);
    if (end < text.size() && text[end] == ';') {
        const auto characters = named_reference(name);
        if (!characters) return NONE;
        out.append(*characters);
        return end + 1;
    }
    // A shorter older name inside a longer word is always followed by a letter or digit.
    if (end < text.size() && (is_ascii_alnum(text[end]) || text[end] == '=')) return NONE;
    const auto characters = legacy_named_reference(name);
    if (!characters) return NONE;
    out.append(*characters);
    return end;
}

}  // namespace

std::string attribute_text(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    std::size_t pos = 0;
    for (std::size_t amp = value.find('&'); amp != NONE; amp = value.find('&', pos)) {
        out.append(value.substr(pos, amp - pos));
        std::size_t end = NONE;
        if (amp + 1 < value.size()) {
            const char next = value[amp + 1];
            if (next == '#') {
                end = numeric_reference(value, amp + 1, out);
            } else if (is_ascii_alnum(next)) {
                end = named_reference_at(value, amp + 1, out);
            }
        }
        if (end == NONE) {
            out.push_back('&');
            end = amp + 1;
        }
        pos = end;
    }
    out.append(value.substr(pos));
    return out;
}

std::string attribute_address(std::string_view value) { return address_text(attribute_text(value)); }
