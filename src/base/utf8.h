#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Small UTF-8 helpers shared by the text code of every module.

// The Unicode White_Space set.
constexpr bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Decodes the character at s[i]; advances i. Invalid or cut sequences give U+FFFD and advance
// by one byte, so a scan always makes progress.
char32_t next_code_point(std::string_view s, std::size_t& i);

// How many bytes at the start of s form valid UTF-8 (s.size() when all of it does).
std::size_t valid_utf8_prefix(std::string_view s);
bool is_valid_utf8(std::string_view s);

// Replaces every invalid sequence with U+FFFD. The result stops, on a character boundary, before
// it would pass max_bytes (a replacement is three bytes, so noise would otherwise triple).
std::string to_valid_utf8(std::string_view s, std::size_t max_bytes = std::string_view::npos);

void append_utf8(std::string& out, char32_t c);

// Removes Unicode white space at both ends.
std::string_view trim_unicode_space(std::string_view s);

// The largest length <= limit that ends on a character boundary of s.
std::size_t floor_char_boundary(std::string_view s, std::size_t limit);
