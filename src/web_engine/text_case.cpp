/*
 * Lowers and classifies code points by binary search over two sorted tables: runs of capitals,
 * each with first, last, stride and delta, and letter-or-digit ranges. ASCII takes a direct path
 * in lower_code_point and lower_text; other bytes are read as code points, lowered and written
 * back.
 */
#include "web_engine/text_case.h"

#include "web_engine/letter_digit_ranges.h"
#include "web_engine/lowercase_runs.h"
#include "web_engine/utf8.h"

namespace {

using letter_digit_table::LETTER_DIGIT_RANGES;

}  // namespace

char32_t lower_code_point(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
    const auto& runs = lowercase_table::LOWERCASE_RUNS;
    std::size_t lo = 0;
    std::size_t hi = std::size(runs);
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (c < runs[mid].first) {
            hi = mid;
        } else if (c > runs[mid].last) {
            lo = mid + 1;
        } else {
            // Inside a run only every stride-th code point is a capital: with stride 2, first + 3
            // leaves remainder 1 and is returned unchanged.
            if ((c - runs[mid].first) % runs[mid].stride != 0) return c;
            // The delta is signed, so the sum is taken as int.
            return static_cast<char32_t>(static_cast<int>(c) + runs[mid].delta);
        }
    }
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
        // next_code_point moves i past the whole character.
        append_utf8(out, lower_code_point(next_code_point(text, i)));
    }
    return out;
}

// Ranges are inclusive and must be sorted and disjoint for the search to find them.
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

// Reading stops once count characters are kept; a count of 0 reads nothing.
std::u32string leading_letters_digits(std::string_view text, std::size_t count) {
    std::u32string out;
    std::size_t i = 0;
    while (i < text.size() && out.size() < count) {
        const char32_t c = next_code_point(text, i);
        if (is_letter_or_digit(c)) out.push_back(c);
    }
    return out;
}
