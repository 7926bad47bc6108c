/*
 * Shared drawing for the modal dialogs: a centred frame over a full-screen backdrop, buttons that
 * register as hover targets, and label/value rows. draw_dialog_frame fills every pixel first, so
 * it must run before the rest of a dialog. Callers then place their content from the corner it
 * returns.
 */
#include "ui/dialog_frame.h"

#include "graphics/canvas.h"
#include "main/app_state.h"
#include "ui/hover.h"

DialogOrigin draw_dialog_frame(Canvas& canvas, std::int32_t w, std::int32_t h, std::int32_t panel_h,
                               std::uint32_t accent) {
    Framebuffer& fb = canvas.framebuffer;
    fill_all(fb, Palette::BACKDROP_DIALOG);
    // Centred on screen; e.g. a 1280-wide screen gives x0 = (1280 - 640) / 2 = 320.
    const std::int32_t x0 = (w - DIALOG_W) / 2;
    const std::int32_t y0 = (h - panel_h) / 2;
    fill_rounded_rect(fb, x0, y0, DIALOG_W, panel_h, 12, Palette::PANEL);
    stroke_rounded_rect(fb, x0, y0, DIALOG_W, panel_h, 12, 2, accent);
    // The title bar is a 48-high rounded rectangle; the 8-high strip from y0 + 40 to y0 + 48 then
    // squares off its lower rounded corners.
    fill_rounded_rect(fb, x0, y0, DIALOG_W, 48, 12, Palette::BUTTON);
    fill_rect(fb, x0, y0 + 40, DIALOG_W, 8, Palette::BUTTON);
    // The title bar covered the top of the outline; draw it again.
    stroke_rounded_rect(fb, x0, y0, DIALOG_W, panel_h, 12, 2, accent);
    return {x0, y0};
}

void draw_dialog_button(Canvas& canvas, AppState& app, std::int32_t top, const DialogButton& button) {
    Framebuffer& fb = canvas.framebuffer;
    // hover_test records this button as the hovered target when the cursor is over its 36-high
    // box, and its result picks the fill.
    const bool hovered = hover_test(app, button.x, top, button.width, 36, hit(button.target));
    fill_rounded_rect(fb, button.x, top, button.width, 36, 6, hovered ? button.hover_fill : button.fill);
    if (button.outline != NO_OUTLINE) stroke_rounded_rect(fb, button.x, top, button.width, 36, 6, 1, button.outline);
    draw_text(canvas, button.label, button.label_x, top + 9, button.label_colour, 14.0f);
}

void draw_dialog_row(Canvas& canvas, std::int32_t x0, std::int32_t value_x, std::int32_t top,
                     std::string_view label, std::string_view value, float value_px, std::uint32_t colour) {
    draw_text(canvas, label, x0 + 24, top, Palette::TEXT_DIM, 14.0f);
    draw_text(canvas, value, value_x, top, colour, value_px);
}
