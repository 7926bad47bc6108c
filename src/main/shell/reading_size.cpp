/*
 * Steps the reading font scale through 1.0, 1.25, 1.5 and 1.75, and applies a new scale while
 * keeping the page at the same relative scroll.
 */
#include "main/shell/reading_size.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "main/shell/shell.h"
#include "ui/toast.h"

float reading_size_smaller(float scale) {
    // Thresholds sit between the sizes, so an off-list 1.4 goes down to 1.25, while NaN fails
    // every test and lands on 1.0.
    if (scale > 1.6f) return 1.5f;
    if (scale > 1.35f) return 1.25f;
    return 1.0f;
}

float reading_size_larger(float scale) {
    if (scale < 1.15f) return 1.25f;
    if (scale < 1.4f) return 1.5f;
    return 1.75f;
}

// Wraps to 1.0 from 1.75 (any scale at or above 1.7); below that it steps up.
float reading_size_cycle(float scale) { return scale < 1.7f ? reading_size_larger(scale) : 1.0f; }

std::string reading_size_percent(float scale) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(scale * 100.0f));
    return text;
}

void change_reading_size(Shell& shell, float scale) {
    AppState& app = shell.app;
    app.font_scale = scale;
    if (app.page) {
        Page& page = *app.page;
        // Fraction already scrolled, e.g. 300 of 1200 is 0.25; if relayout gives a max of 2000,
        // scroll becomes 500, clamped to 0..max.
        const float ratio = page.max_scroll > 0 ? static_cast<float>(page.scroll) / static_cast<float>(page.max_scroll) : 0.0f;
        relayout_page(shell);
        const float target = std::round(ratio * static_cast<float>(page.max_scroll));
        page.scroll = std::clamp(static_cast<std::int32_t>(target), 0, std::max(page.max_scroll, 0));
    }
    show_toast(app, "Cỡ chữ đọc: " + reading_size_percent(scale) + "% [L1/R1]", TOAST_INFO);
}
