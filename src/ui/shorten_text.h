#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct Canvas;

// Screens shorten texts by characters, not bytes, so a cut never splits a character.

// Number of characters (code points) of the UTF-8 text; a stray byte counts as one.
std::size_t char_count(std::string_view text);

// Writes into `out` the text itself when it has at most max_chars characters, otherwise its first
// keep_chars characters followed by "...". Reuses out's storage.
void shorten_chars_into(std::string& out, std::string_view text, std::size_t max_chars,
                        std::size_t keep_chars);

// Writes into `out` the text as it fits in `room` pixels at size px: whole when it fits,
// otherwise its longest leading part that fits together with "..." (just "..." when none does).
void fit_text_into(std::string& out, const Canvas& canvas, std::string_view text, float px, std::int32_t room);
