#include "ui/frame.h"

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

    app.hovered.reset();
    fill_all(fb, Palette::BACKGROUND);
    draw_header(canvas, app, w);

    switch (app.screen) {
        case Screen::Home: draw_home(canvas, app, w, h); break;
        case Screen::Page: draw_page(canvas, app, w, h); break;
        case Screen::UrlInput:
            if (app.page) {
                draw_page(canvas, app, w, h);
            } else {
                draw_home(canvas, app, w, h);
            }
            draw_keyboard(canvas, keyboard, w, h);
            break;
        case Screen::Downloads: draw_downloads(canvas, app, w, h); break;
    }

    if (app.menu_open) draw_tools_menu(canvas, app, w, h);
    if (app.download_request) draw_download_dialog(canvas, app, w, h);
    if (app.update_info) draw_update_dialog(canvas, app, w, h);
    if (app.toast && MonotonicClock::now() < app.toast->expires) draw_toast(canvas, app, w, h);
    if (app.loading) draw_loading_box(canvas, w, h);
    if (app.cursor_mode && app.screen != Screen::UrlInput) {
        draw_cursor(fb, cursor_pixel(app.cursor_x), cursor_pixel(app.cursor_y), app.hovered.has_value());
    }
}
