// The block-at-a-time UTF-8 check against the code-point-at-a-time reading it replaced.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"

namespace {

constexpr std::string_view REPLACEMENT_BYTES = "\xEF\xBF\xBD";

std::size_t prefix_one_at_a_time(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t j = i;
        // A U+FFFD read from the bytes that spell it is text, not a replacement.
        if (next_code_point(s, j) == 0xFFFD && s.substr(i, j - i) != REPLACEMENT_BYTES) return i;
        i = j;
    }
    return i;
}

std::string valid_one_at_a_time(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) append_utf8(out, next_code_point(s, i));
    return out;
}

// Sequences that end, cut or break a character, each tried at every place of a 16-byte block.
const std::vector<std::string> PIECES = {
    "\xC3\xA0",          "\xE1\xBB\x87",      "\xF0\x9F\x98\x80",  REPLACEMENT_BYTES.data(),
    "\xC0\x80",          "\xC1\xBF",          "\xE0\x80\x80",      "\xE0\x9F\xBF",
    "\xED\xA0\x80",      "\xED\x9F\xBF",      "\xF0\x80\x80\x80",  "\xF0\x8F\xBF\xBF",
    "\xF4\x90\x80\x80",  "\xF4\x8F\xBF\xBF",  "\xF5\x80\x80\x80",  "\xFF",
    "\xFE",              "\x80",              "\xBF\x80",          "\xE1\x80",
    "\xF0\x9F\x98",      "\xC3",              "\xE1\xBB\x87\x87",  "\xC3\xA0\xC3",
    "\xF0\x9F\x98\x41",  "\xE1\x41\xBB",      "\xDF\xBF\xEF\xBF\xBF",
};

TEST(Utf8Scan, AgreesWithTheOneCodePointAtATimeReading) {
    for (const std::string& piece : PIECES) {
        for (std::size_t at = 0; at <= 34; ++at) {
            for (const std::string& tail : {std::string(40, 'a'), std::string(), std::string("\xC3\xA1z")}) {
                const std::string text = std::string(at, 'x') + piece + tail;
                EXPECT_EQ(valid_utf8_prefix(text), prefix_one_at_a_time(text)) << at << ' ' << piece.size();
                EXPECT_EQ(is_valid_utf8(text), prefix_one_at_a_time(text) == text.size());
                EXPECT_EQ(to_valid_utf8(text), valid_one_at_a_time(text)) << at << ' ' << piece.size();
            }
        }
    }
}

TEST(Utf8Scan, AgreesOnPagesOfMixedText) {
    // Pieces strung together in a fixed pseudo-random order, so that breaks fall everywhere.
    std::uint32_t state = 12345;
    for (int page = 0; page < 200; ++page) {
        std::string text;
        while (text.size() < 300) {
            state = state * 1103515245 + 12345;
            const std::size_t pick = (state >> 16) % (PIECES.size() + 3);
            text += pick < PIECES.size() ? PIECES[pick] : std::string((state >> 8) % 23, 'q');
        }
        EXPECT_EQ(valid_utf8_prefix(text), prefix_one_at_a_time(text));
        const std::string whole = valid_one_at_a_time(text);
        EXPECT_EQ(to_valid_utf8(text), whole);
        // A bounded repair is the whole one cut at the last character that fits.
        for (std::size_t max = 0; max <= whole.size() + 1; max += 1 + max / 8) {
            EXPECT_EQ(to_valid_utf8(text, max), whole.substr(0, floor_char_boundary(whole, max))) << max;
        }
    }
}

}  // namespace
