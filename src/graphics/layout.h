#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "web_engine/page.h"

struct Canvas;

// The lines of `text` wrapped to max_width pixels at size px: every line feed starts a new piece,
// white-space runs become one space, and words wider than the width are cut between characters.
std::vector<std::string> wrap_text(const Canvas& canvas, std::string_view text, std::int32_t max_width,
                                   float px);

// Rebuilds page.lines as one reader column `width` pixels wide and sets content_height and
// max_scroll. Callers pass width = screen width - 88, the screen height and the font scale.
void layout_page(Page& page, Canvas& canvas, std::int32_t width, std::int32_t viewport_height,
                 float font_scale);
