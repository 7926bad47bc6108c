#include "web_engine/text_case.h"

#include "web_engine/letter_digit_ranges.h"
#include "web_engine/utf8.h"

namespace {

using letter_digit_table::LETTER_DIGIT_RANGES;

// Capital/small pairs laid out as alternating code points (capital even or odd as given).
bool in_alternating_block(char32_t c, char32_t first, char32_t last, bool capital_even) {
    return c >= first && c <= last && ((c % 2 == 0) == capital_even);
}

}  // namespace

char32_t lower_code_point(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    if (c == 0x130) return 'i';
    if (c == 0x178) return 0xFF;
    if (in_alternating_block(c, 0x100, 0x12F, true) || in_alternating_block(c, 0x132, 0x137, true) ||
        in_alternating_block(c, 0x139, 0x148, false) || in_alternating_block(c, 0x14A, 0x177, true) ||
        in_alternating_block(c, 0x179, 0x17E, false) || in_alternating_block(c, 0x1A0, 0x1A5, true) ||
        in_alternating_block(c, 0x1CD, 0x1DC, false) || in_alternating_block(c, 0x1DE, 0x1EF, true) ||
        in_alternating_block(c, 0x1F8, 0x21F, true) || in_alternating_block(c, 0x1E00, 0x1E95, true) ||
        in_alternating_block(c, 0x1EA0, 0x1EFF, true) || in_alternating_block(c, 0x460, 0x481, true) ||
        in_alternating_block(c, 0x48A, 0x4BF, true) || in_alternating_block(c, 0x4C1, 0x4CE, false) ||
        in_alternating_block(c, 0x4D0, 0x52F, true)) {
        return c + 1;
    }
    if (c == 0x1AF || c == 0x1B3 || c == 0x1B5 || c == 0x1B8 || c == 0x1BC || c == 0x1A7 || c == 0x1AC)
        return c + 1;
    if (c == 0x1E9E) return 0xDF;
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 0x25;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 0x3F;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    if (c == 0x4C0) return 0x4CF;
    if (c >= 0x531 && c <= 0x556) return c + 0x30;
    if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;
    return c;
}

std::string lower_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char>((b >= 'A' && b <= 'Z') ? b + 0x20 : b));
            ++i;
            continue;
        }
        append_utf8(out, lower_code_point(next_code_point(text, i)));
    }
    return out;
}

bool is_letter_or_digit(char32_t c) {
    std::size_t lo = 0;
    std::size_t hi = std::size(LETTER_DIGIT_RANGES);
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (c < LETTER_DIGIT_RANGES[mid].first) {
            hi = mid;
        } else if (c > LETTER_DIGIT_RANGES[mid].last) {
            lo = mid + 1;
        } else {
            return true;
        }
    }
    return false;
}

std::u32string leading_letters_digits(std::string_view text, std::size_t count) {
    std::u32string out;
    std::size_t i = 0;
    while (i < text.size() && out.size() < count) {
        const char32_t c = next_code_point(text, i);
        if (is_letter_or_digit(c)) out.push_back(c);
    }
    return out;
}
