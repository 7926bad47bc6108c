#include "web_engine/json_numbers.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Plain decimals need more digits than this before they can leave the double range.
constexpr std::size_t SHORTEST_OVERFLOW_DIGITS = 309;

bool is_number_char(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Past the digits that start at `at`; `at` itself when there are none.
std::size_t skip_digits(std::string_view token, std::size_t at) {
    while (at < token.size() && is_digit(token[at])) ++at;
    return at;
}

// The token is one whole JSON number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool is_json_number(std::string_view token) {
    std::size_t at = !token.empty() && token[0] == '-' ? 1 : 0;
    if (at == token.size() || !is_digit(token[at])) return false;
    at = token[at] == '0' ? at + 1 : skip_digits(token, at);
    if (at < token.size() && token[at] == '.') {
        const std::size_t digits = at + 1;
        if ((at = skip_digits(token, digits)) == digits) return false;
    }
    if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
        std::size_t digits = at + 1;
        if (digits < token.size() && (token[digits] == '+' || token[digits] == '-')) ++digits;
        if ((at = skip_digits(token, digits)) == digits) return false;
    }
    return at == token.size();
}

// A token that is not one whole number stays as it is, so the text stays as wrong as it was.
bool is_oversized(std::string_view token) { return token.size() > MAX_NUMBER_CHARS && is_json_number(token); }

bool overflows_double(std::string_view token) {
    if (token.size() > MAX_NUMBER_CHARS) return is_oversized(token);
    if (token.find_first_of("eE") == std::string_view::npos && token.size() < SHORTEST_OVERFLOW_DIGITS) return false;
    const std::string copy(token);  // strtod needs the end marked
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    return end == copy.c_str() + copy.size() && !std::isfinite(value);
}

// The position just past the string that opens at `open`, or the text's end when it never closes.
std::size_t string_end(std::string_view text, std::size_t open) {
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return i + 1;
        }
    }
    return text.size();
}

}  // namespace

namespace {

// The number tokens outside strings that `chosen` picks, in text order.
std::vector<ByteSpan> number_spans(std::string_view text, bool (*chosen)(std::string_view)) {
    std::vector<ByteSpan> spans;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            i = string_end(text, i);
        } else if (text[i] == '-' || is_digit(text[i])) {
            std::size_t end = i + 1;
            while (end < text.size() && is_number_char(text[end])) ++end;
            if (chosen(text.substr(i, end - i))) spans.push_back(ByteSpan{i, end});
            i = end;
        } else {
            ++i;
        }
    }
    return spans;
}

}  // namespace

std::vector<ByteSpan> oversized_numbers(std::string_view text) { return number_spans(text, is_oversized); }

std::vector<ByteSpan> overflowing_numbers(std::string_view text) { return number_spans(text, overflows_double); }
