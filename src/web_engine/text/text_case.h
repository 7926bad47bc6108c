#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Letter case and letter classes beyond ASCII, for comparisons that take no position
// (Vietnamese capitals such as "Đ" must lower to "đ").

char32_t lower_code_point(char32_t c);
// Copy of text with every letter lowered; invalid bytes become U+FFFD.
std::string lower_text(std::string_view text);

// Letters and digits in the sense of the Unicode Alphabetic property and the numeric categories.
bool is_letter_or_digit(char32_t c);
// The first `count` letters and digits of text, in order, other characters skipped.
std::u32string leading_letters_digits(std::string_view text, std::size_t count);
