#pragma once
#include <cstdint>
#include <string_view>

#include "ui/hit_target.h"

struct AppState;
struct Canvas;

inline constexpr std::int32_t DIALOG_W = 640;
inline constexpr std::uint32_t NO_OUTLINE = 0;

// Backdrop layer, panel with its outline in `accent`, and a title bar with square lower corners.
// Returns the panel's top-left corner.
struct DialogOrigin {
    std::int32_t x0;
    std::int32_t y0;
};
DialogOrigin draw_dialog_frame(Canvas& canvas, std::int32_t w, std::int32_t h, std::int32_t panel_h,
                               std::uint32_t accent);

// A dialog button at (x, top), 36 high, radius 6, with its label `label_x` and top + 9.
struct DialogButton {
    std::int32_t x;
    std::int32_t width;
    std::uint32_t fill;
    std::uint32_t hover_fill;
    HitKind target;
    std::string_view label;
    std::int32_t label_x;
    std::uint32_t label_colour;
    std::uint32_t outline = NO_OUTLINE;
};
void draw_dialog_button(Canvas& canvas, AppState& app, std::int32_t top, const DialogButton& button);

// A label at column x0 + 24 (size 14, dim) and its value at value_x, both at row `top`.
void draw_dialog_row(Canvas& canvas, std::int32_t x0, std::int32_t value_x, std::int32_t top,
                     std::string_view label, std::string_view value, float value_px, std::uint32_t colour);
