/*
 * Draws a fixed 380 by 90 rounded panel centred on the screen, with an accent outline, a large
 * title line and a smaller dim second line.
 */
#include "graphics/canvas.h"
#include "ui/overlays.h"

void draw_loading_box(Canvas& canvas, std::int32_t w, std::int32_t h) {
    // Centred by integer halving, so an odd leftover pixel goes right: a 1281-wide screen gives x
    // = 450.
    const std::int32_t x = (w - 380) / 2;
    const std::int32_t y = (h - 90) / 2;
    fill_rounded_rect(canvas.framebuffer, x, y, 380, 90, 12, Palette::PANEL);
    stroke_rounded_rect(canvas.framebuffer, x, y, 380, 90, 12, 2, Palette::ACCENT);
    draw_text(canvas, "Đang tải trang web...", x + 32, y + 24, Palette::TEXT, 18.0f);
    draw_text(canvas, "Đang nhận dữ liệu • Nhấn [B] để Hủy", x + 32, y + 54, Palette::TEXT_DIM, 13.0f);
}
