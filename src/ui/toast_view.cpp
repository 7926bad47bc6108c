#include "graphics/canvas.h"
#include "main/app_state.h"
#include "ui/overlays.h"

void draw_toast(Canvas& canvas, const AppState& app, std::int32_t w, std::int32_t h) {
    const Toast& toast = *app.toast;
    // A text wider than the screen is not shortened; the panel simply runs off both edges.
    const std::int32_t tw = text_width(canvas, toast.text, 14.0f);
    const std::int32_t bw = tw + 32;
    const std::int32_t x = (w - bw) / 2;
    const std::int32_t y = h - 80;
    fill_rounded_rect(canvas.framebuffer, x, y, bw, 36, 8, Palette::TOAST_PANEL);
    stroke_rounded_rect(canvas.framebuffer, x, y, bw, 36, 8, 1, toast.colour);
    draw_text(canvas, toast.text, x + 16, h - 70, toast.colour, 14.0f);
}
