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

bool overflows_double(std::string_view token) {
    if (token.find_first_of("eE") == std::string_view::npos && token.size() < SHORTEST_OVERFLOW_DIGITS) return false;
    const std::string copy(token);  // strtod needs the end marked
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // A token that is not one whole number stays as it is, so the text stays as wrong as it was.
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

std::vector<ByteSpan> overflowing_numbers(std::string_view text) {
    std::vector<ByteSpan> spans;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            i = string_end(text, i);
        } else if (text[i] == '-' || (text[i] >= '0' && text[i] <= '9')) {
            std::size_t end = i + 1;
            while (end < text.size() && is_number_char(text[end])) ++end;
            if (overflows_double(text.substr(i, end - i))) spans.push_back(ByteSpan{i, end});
            i = end;
        } else {
            ++i;
        }
    }
    return spans;
}
