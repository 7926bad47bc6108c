#pragma once
#include <cstdint>
#include <string>

#include "graphics/display_line.h"

struct AppState;
struct Canvas;

// Per-frame drawing of the page view's line kinds. `top` is the line's screen row.

// Where lines show: the screen width, and the rows between the page separator and the footer's
// top line (top <= row < bottom). Nothing of a line is drawn outside those rows, and a line is
// pointed at only where it shows, so the pills and the footer keep the cursor.
struct LineView {
    std::int32_t w;
    std::int32_t top;
    std::int32_t bottom;
};

// Buffers reused from line to line, so that a frame does not allocate per line.
struct LineScratch {
    std::string message;
    std::string work;
};

// A link row; `index` is its position in link_rects, used for the D-pad highlight.
void draw_link_row(Canvas& canvas, AppState& app, const DisplayLine& line, std::int32_t top,
                   const LineView& view, std::size_t index, LineScratch& scratch);
void draw_heading_line(Canvas& canvas, const DisplayLine& line, std::int32_t top, const LineView& view);
// A ready picture, centred, with cut corners, blended by its alpha, framed and captioned; a
// caption wider than the column is cut with "...". Drawn as a failed picture's row when the
// picture cannot be had.
void draw_picture_line(Canvas& canvas, AppState& app, const DisplayLine& line, std::int32_t top,
                       const LineView& view, LineScratch& scratch);
// A picture laid out at its size whose pixels are being decoded: its box with the loading note,
// and its caption where it stays once the pixels come.
void draw_picture_loading(Canvas& canvas, AppState& app, const DisplayLine& line, std::int32_t top,
                          const LineView& view, LineScratch& scratch);
// A picture not loaded yet: its message and its view and save buttons.
void draw_placeholder_line(Canvas& canvas, AppState& app, const DisplayLine& line,
                           std::int32_t top, const LineView& view, LineScratch& scratch);
// A picture fetched but not shown: a note saying so, its view and save buttons (pressing the row
// fetches it again) and its caption under them.
void draw_failed_picture_line(Canvas& canvas, AppState& app, const DisplayLine& line, std::int32_t top,
                              const LineView& view, LineScratch& scratch);

// font_scale x 100 with no decimals (halves to even), as the footer shows it.
std::string font_scale_percent(float font_scale);

// The placeholder's message for a caption into scratch.message; long messages end in "...".
void placeholder_message(const std::string& caption, LineScratch& scratch);
