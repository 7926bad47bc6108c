#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "web_engine/page.h"

struct Canvas;

// The most lines one page lays out, far more than any real page needs: a text of endless line
// feeds or words costs lines, time and memory only up to here, and the rest is not looked at.
inline constexpr std::size_t MAX_PAGE_LINES = 50000;

// The lines of `text` wrapped to max_width pixels at size px: every line feed starts a new piece,
// white-space runs become one space, and words wider than the width are cut between characters.
// Wrapping stops once `max_lines` lines are made.
std::vector<std::string> wrap_text(const Canvas& canvas, std::string_view text, std::int32_t max_width,
                                   float px, std::size_t max_lines = MAX_PAGE_LINES);

// Rebuilds page.lines as one reader column `width` pixels wide and sets content_height and
// max_scroll. Callers pass width = screen width - 88, the screen height and the font scale.
// Titles and meta lines are one-line texts: their line feeds show as spaces, and like every
// other text they wrap at the column's edge. Layout stops at MAX_PAGE_LINES lines.
void layout_page(Page& page, Canvas& canvas, std::int32_t width, std::int32_t viewport_height,
                 float font_scale);

// The widest a picture is shown in a column `width` pixels wide.
inline std::int32_t picture_fit_width(std::int32_t width) { return width - 40; }
