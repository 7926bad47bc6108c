/*
 * Lowers and classifies Unicode code points through ascending range tables searched by binary
 * search, with ASCII decided inline. lower_text decodes UTF-8 and re-encodes each lowered code
 * point; leading_letters_digits keeps the first count letters or digits, skipping everything else.
 */
#include "web_engine/text/text_case.h"

#include <algorithm>

#include "web_engine/text/letter_digit_ranges.h"
#include "web_engine/text/lowercase_runs.h"
#include "base/utf8.h"

namespace {

// The entry of an ascending table of non-overlapping [first, last] ranges holding c, or null.
template <typename Entry, std::size_t N>
const Entry* range_holding(const Entry (&table)[N], char32_t c) {
    const Entry* const end = table + N;
    // Finds the first range ending at or after c; it holds c only if it also starts at or before
    // c.
    const Entry* it = std::lower_bound(table, end, c, [](const Entry& e, char32_t v) { return e.last < v; });
    return it != end && it->first <= c ? it : nullptr;
}

}  // namespace

char32_t lower_code_point(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
    const auto* run = range_holding(lowercase_table::LOWERCASE_RUNS, c);
    // Only every stride-th code point from a run's first shifts by delta; the ones between stay.
    if (run == nullptr || (c - run->first) % run->stride != 0) return c;
    return static_cast<char32_t>(static_cast<int>(c) + run->delta);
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
    return range_holding(letter_digit_table::LETTER_DIGIT_RANGES, c) != nullptr;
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
