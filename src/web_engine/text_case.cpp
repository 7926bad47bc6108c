#include "web_engine/text_case.h"

#include "web_engine/utf8.h"

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// Alphabetic and numeric code points of the scripts pages commonly use. Not the full Unicode
// tables, but every Latin (Vietnamese included), Greek, Cyrillic, Hebrew, Arabic, Indic, Thai,
// CJK and Hangul letter and digit falls inside.
constexpr Range LETTER_DIGIT_RANGES[] = {
    {0x30, 0x39},     {0x41, 0x5A},     {0x61, 0x7A},     {0xAA, 0xAA},     {0xB2, 0xB3},
    {0xB5, 0xB5},     {0xB9, 0xBA},     {0xBC, 0xBE},     {0xC0, 0xD6},     {0xD8, 0xF6},
    {0xF8, 0x2C1},    {0x2C6, 0x2D1},   {0x2E0, 0x2E4},   {0x2EC, 0x2EC},   {0x2EE, 0x2EE},
    {0x345, 0x345},   {0x370, 0x374},   {0x376, 0x377},   {0x37A, 0x37D},   {0x37F, 0x37F},
    {0x386, 0x386},   {0x388, 0x3F5},   {0x3F7, 0x481},   {0x48A, 0x52F},   {0x531, 0x556},
    {0x559, 0x559},   {0x560, 0x588},   {0x5D0, 0x5EA},   {0x5EF, 0x5F2},   {0x620, 0x64A},
    {0x660, 0x669},   {0x66E, 0x6D3},   {0x6F0, 0x6FC},   {0x904, 0x939},   {0x93D, 0x93D},
    {0x950, 0x950},   {0x958, 0x961},   {0x966, 0x96F},   {0x971, 0x980},   {0x985, 0x9B9},
    {0x9E6, 0x9F1},   {0xA05, 0xA39},   {0xA66, 0xA6F},   {0xB05, 0xB39},   {0xB66, 0xB6F},
    {0xB83, 0xBB9},   {0xBE6, 0xBF2},   {0xC05, 0xC39},   {0xC66, 0xC6F},   {0xC85, 0xCB9},
    {0xCE6, 0xCEF},   {0xD05, 0xD3A},   {0xD66, 0xD78},   {0xE01, 0xE30},   {0xE32, 0xE33},
    {0xE40, 0xE46},   {0xE50, 0xE59},   {0xE81, 0xEB0},   {0xEB2, 0xEB3},   {0xEBD, 0xEC6},
    {0xED0, 0xED9},   {0x10A0, 0x10FF}, {0x1100, 0x1248}, {0x1E00, 0x1FBC}, {0x1FC2, 0x1FCC},
    {0x1FD0, 0x1FDB}, {0x1FE0, 0x1FEC}, {0x1FF2, 0x1FFC}, {0x2070, 0x2071}, {0x2074, 0x2079},
    {0x207F, 0x2089}, {0x2090, 0x209C}, {0x2150, 0x2189}, {0x2460, 0x249B}, {0x24EA, 0x24FF},
    {0x3005, 0x3007}, {0x3021, 0x3029}, {0x3041, 0x3096}, {0x309D, 0x309F}, {0x30A1, 0x30FA},
    {0x30FC, 0x30FF}, {0x3105, 0x312F}, {0x3131, 0x318E}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
    {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFF10, 0xFF19}, {0xFF21, 0xFF3A}, {0xFF41, 0xFF5A},
    {0xFF66, 0xFFDC}, {0x20000, 0x3134A},
};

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
