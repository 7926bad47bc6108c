/*
 * Builds one frame in layers: the current screen under the header, then the on-screen keyboard,
 * tools menu, download dialog and update dialog, each only when active. The toast, loading box and
 * cursor come last. hovered is cleared first and refilled by the hover tests as layers draw. As a
 * result, the cursor, drawn last, takes its pointing colour from this frame's targets.
 */
#include "ui/frame.h"

#include <optional>

#include "graphics/canvas.h"
#include "keyboard/keyboard.h"
#include "main/app_state.h"
#include "ui/cursor.h"
#include "ui/downloads_view.h"
#include "ui/header.h"
#include "ui/home_screen.h"
#include "ui/hover.h"
#include "ui/overlays.h"
#include "ui/page_view.h"

void render_frame(Canvas& canvas, AppState& app, const Keyboard& keyboard) {
    Framebuffer& fb = canvas.framebuffer;
    const std::int32_t w = static_cast<std::int32_t>(fb.width);
    const std::int32_t h = static_cast<std::int32_t>(fb.height);

    // A layer replaces every pixel drawn before it, so what lies under the last layer of the
    // frame is drawn hidden: it still lays out, records link rectangles and hover targets, but
    // writes no pixel.
    const bool dialog_layer = app.download_request || app.update_info;
    const bool overlay_layer = app.menu_open || dialog_layer;
    const bool keyboard_layer = app.screen == Screen::UrlInput;

    app.hovered.reset();
    {
        // The optional lives only to the end of this block, so hiding covers only the base layer.
        std::optional<HiddenDrawing> hidden;
        if (keyboard_layer || overlay_layer) hidden.emplace(fb);
        fill_all(fb, Palette::BACKGROUND);
        draw_header(canvas, app, w);
        switch (app.screen) {
            case Screen::Home: draw_home(canvas, app, w, h); break;
            case Screen::Page: draw_page(canvas, app, w, h); break;
            case Screen::UrlInput:
                // URL input keeps the page, or the home screen when no page exists, underneath the
                // keyboard layer.
                if (app.page) {
                    draw_page(canvas, app, w, h);
                } else {
                    draw_home(canvas, app, w, h);
                }
                break;
            case Screen::Downloads: draw_downloads(canvas, app, w, h); break;
        }
    }
    if (keyboard_layer) {
        std::optional<HiddenDrawing> hidden;
        if (overlay_layer) hidden.emplace(fb);
        draw_keyboard(canvas, keyboard, w, h);
    }
    if (app.menu_open) {
        std::optional<HiddenDrawing> hidden;
        if (dialog_layer) hidden.emplace(fb);
        draw_tools_menu(canvas, app, w, h);
    }
    if (app.download_request) {
        std::optional<HiddenDrawing> hidden;
        // Only the update dialog is drawn over the download dialog, so it alone hides it.
        if (app.update_info) hidden.emplace(fb);
        draw_download_dialog(canvas, app, w, h);
    }
    if (app.update_info) draw_update_dialog(canvas, app, w, h);
    // A toast past its expiry time stays in the state but is not drawn.
    if (app.toast && MonotonicClock::now() < app.toast->expires) draw_toast(canvas, app, w, h);
    if (app.loading) draw_loading_box(canvas, w, h);
    // The cursor is left out while the keyboard screen is up.
    if (app.cursor_mode && app.screen != Screen::UrlInput) {
        draw_cursor(fb, cursor_pixel(app.cursor_x), cursor_pixel(app.cursor_y), app.hovered.has_value());
    }
}
