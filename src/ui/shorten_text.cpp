/*
 * Shortens texts for display: counts UTF-8 code points, cuts by character count and adds "...", or
 * cuts to a pixel width measured on the canvas.
 */
#include "ui/shorten_text.h"

#include "graphics/text.h"
#include "base/utf8.h"

std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    // count rises once for each next_code_point call, which moves i past one code point, so an
    // empty text gives 0.
    for (std::size_t i = 0; i < text.size(); ++count) next_code_point(text, i);
    return count;
}

void shorten_chars_into(std::string& out, std::string_view text, std::size_t max_chars,
                        std::size_t keep_chars) {
    std::size_t i = 0;
    std::size_t count = 0;
    std::size_t keep_end = 0;
    while (i < text.size()) {
        // Taken before stepping, so keep_end is where character keep_chars begins: with max 50 and
        // keep 48, a 51-character text keeps its first 48 characters plus "...".
        if (count == keep_chars) keep_end = i;
        next_code_point(text, i);
        if (++count > max_chars) {
            out.assign(text.substr(0, keep_end));
            out += "...";
            return;
        }
    }
    out.assign(text);
}

void fit_text_into(std::string& out, const Canvas& canvas, std::string_view text, float px, std::int32_t room) {
    // Measured only as far as the room reaches: a text of megabytes costs what a line does.
    const std::string_view fits = text_prefix_within(canvas, text, px, room);
    if (fits.size() == text.size()) {
        out.assign(text);
        return;
    }
    const std::int32_t dots = text_width(canvas, "...", px);
    out.assign(text_prefix_within(canvas, fits, px, room - dots));
    out += "...";
}
