/*
 * Decodes, checks and repairs UTF-8. decode_at checks one sequence against the well-formed ranges,
 * and skip_ascii jumps over plain ASCII in sixteen-byte steps. The forward scanners are built on
 * these two: next_code_point, valid_utf8_prefix and to_valid_utf8. The last two call skip_ascii
 * between sequences, so mostly-ASCII text costs little. Trimming and boundary search step back
 * over continuation bytes and decode forward again, never backwards.
 */
#include "base/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes one sequence at s[i]. Returns its length when valid; otherwise 0 with `bad` set to
// the length of the maximal ill-formed prefix (at least 1), which becomes one U+FFFD.
std::size_t decode_at(std::string_view s, std::size_t i, char32_t& cp, std::size_t& bad) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    bad = 1;
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len;
    // Only the second byte's range depends on the lead byte. E0 needs A0..BF (lower would be
    // overlong), ED needs 80..9F (higher would be a surrogate), F0 needs 90..BF (lower would be
    // overlong) and F4 needs 80..8F (higher would pass U+10FFFF).
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        // Lead bytes 80..C1 (continuations and the overlong leads C0, C1) and F5..FF never start a
        // valid sequence; bad stays 1.
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        // A sequence cut short by the end of s is ill-formed, and bad counts the bytes accepted so
        // far. Example: "E2 82" at the end: k=1 accepts 82 and bad becomes 2, then k=2 reaches the
        // end, so both bytes become one U+FFFD.
        if (i + k >= s.size()) return 0;
        const auto b = static_cast<unsigned char>(s[i + k]);
        const bool ok = k == 1 ? (b >= lo && b <= hi) : is_continuation(b);
        if (!ok) return 0;
        cp = (cp << 6) | (b & 0x3F);
        // bad grows only after a byte passes, so a rejected byte is left to start the next
        // sequence.
        bad = k + 1;
    }
    return len;
}

// Past the ASCII bytes at s[i], sixteen at a time (pages are mostly ASCII markup).
std::size_t skip_ascii(std::string_view s, std::size_t i) {
    constexpr std::uint64_t HIGH = 0x8080808080808080ULL;
    for (; i + 16 <= s.size(); i += 16) {
        std::uint64_t a;
        std::uint64_t b;
        std::memcpy(&a, s.data() + i, 8);
        std::memcpy(&b, s.data() + i + 8, 8);
        // The unaligned words are read through memcpy. Any byte with its top bit set makes the
        // masked OR nonzero; the byte loop below then finds that byte and also handles a tail
        // shorter than 16.
        if (((a | b) & HIGH) != 0) break;
    }
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i;
}

}  // namespace

char32_t next_code_point(std::string_view s, std::size_t& i) {
    char32_t cp = 0;
    std::size_t bad = 1;
    const std::size_t len = decode_at(s, i, cp, bad);
    if (len == 0) {
        // Skips the whole ill-formed prefix, at least one byte, so a scan always moves forward.
        i += bad;
        return REPLACEMENT;
    }
    i += len;
    return cp;
}

std::size_t valid_utf8_prefix(std::string_view s) {
    std::size_t i = 0;
    char32_t cp;
    std::size_t bad;
    while ((i = skip_ascii(s, i)) < s.size()) {
        const std::size_t len = decode_at(s, i, cp, bad);
        // i is the offset of the first ill-formed byte, which is also the length of the valid
        // prefix.
        if (len == 0) return i;
        i += len;
    }
    return s.size();
}

bool is_valid_utf8(std::string_view s) { return valid_utf8_prefix(s) == s.size(); }

std::string to_valid_utf8(std::string_view s, std::size_t max_bytes) {
    constexpr std::string_view REPLACEMENT_UTF8 = "\xEF\xBF\xBD";
    std::size_t valid = valid_utf8_prefix(s);
    if (valid == s.size() && s.size() <= max_bytes) return std::string(s);
    std::string out;
    out.reserve(std::min(max_bytes, s.size() + 8));
    // Valid runs are copied whole; each ill-formed sequence between them becomes one U+FFFD.
    std::size_t run = 0;
    std::size_t i = valid;
    while (i < s.size()) {
        char32_t cp = 0;
        std::size_t bad = 1;
        const std::size_t len = decode_at(s, i, cp, bad);
        if (len != 0) {
            i = skip_ascii(s, i + len);
            continue;
        }
        // Stops before writing a run plus a replacement that would pass max_bytes. The pending run
        // is then cut at a character boundary below. Example: max_bytes 5 with "ab\xFF\xFF": "ab"
        // plus one U+FFFD makes 5 and fits; the second replacement would make 8, so the loop
        // stops.
        if (out.size() + (i - run) + REPLACEMENT_UTF8.size() > max_bytes) break;
        out.append(s.substr(run, i - run));
        out.append(REPLACEMENT_UTF8);
        i += bad;
        run = i;
        i = skip_ascii(s, i);
    }
    const std::string_view rest = s.substr(run, i - run);
    // max_bytes - out.size() cannot wrap, because every append above was checked against
    // max_bytes. floor_char_boundary keeps the cut from splitting a character.
    out.append(rest.substr(0, floor_char_boundary(rest, std::min(rest.size(), max_bytes - out.size()))));
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string_view trim_unicode_space(std::string_view s) {
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t j = start;
        // Decodes one character forward at a time. An invalid byte gives U+FFFD, which is not
        // white space, so trimming stops there.
        if (!is_unicode_space(next_code_point(s, j))) break;
        start = j;
    }
    std::size_t end = s.size();
    while (end > start) {
        std::size_t k = end - 1;
        while (k > start && is_continuation(static_cast<unsigned char>(s[k]))) --k;
        std::size_t j = k;
        if (!is_unicode_space(next_code_point(s, j)) || j != end) break;
        end = k;
    }
    return s.substr(start, end - start);
}

std::size_t floor_char_boundary(std::string_view s, std::size_t limit) {
    if (limit >= s.size()) return s.size();
    while (limit > 0 && is_continuation(static_cast<unsigned char>(s[limit]))) --limit;
    return limit;
}
