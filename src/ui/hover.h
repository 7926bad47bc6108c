#pragma once
#include <cstdint>
#include <utility>

#include "graphics/numeric.h"
#include "main/app_state.h"
#include "ui/hit_target.h"

// The cursor position in whole pixels (fraction dropped, out-of-range values saturate).
inline std::int32_t cursor_pixel(float v) { return truncate_to_i32(v); }

// Hover rule of every pointable element: cursor mode only, all four edges included.
inline bool cursor_over(const AppState& app, std::int32_t x, std::int32_t y, std::int32_t w,
                        std::int32_t h) {
    if (!app.cursor_mode) return false;
    const std::int64_t cx = cursor_pixel(app.cursor_x);
    const std::int64_t cy = cursor_pixel(app.cursor_y);
    return x <= cx && cx <= std::int64_t{x} + w && y <= cy && cy <= std::int64_t{y} + h;
}

// Tests an element in drawing order: a hit replaces whatever was recorded, so the element drawn
// last wins. Returns whether the element is hovered (and so drawn in its hovered colours).
inline bool hover_test(AppState& app, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                       HitTarget target) {
    if (!cursor_over(app, x, y, w, h)) return false;
    app.hovered = std::move(target);
    return true;
}
