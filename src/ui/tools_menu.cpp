/*
 * Draws the centred tools menu over a full-screen backdrop as a panel of seven rows, each labelled
 * from the current app state. Each row passes hit_index(HitKind::MenuItem, i) to hover_test and is
 * highlighted when that reports the cursor over it, which ties a row to its index.
 */
#include "graphics/canvas.h"
#include "main/app_state.h"
#include "ui/header.h"
#include "ui/hover.h"
#include "ui/overlays.h"
#include "ui/page_lines.h"
#include "web_engine/sources/catalogue.h"

namespace {
constexpr std::int32_t MENU_W = 440;
constexpr std::int32_t MENU_H = 378;
// Must match tools_menu_label: indices 0 to 5 have their own cases and 6 falls to the default, the
// close label.
constexpr std::size_t MENU_ITEMS = 7;
}  // namespace

// Built anew on each call, so the download count, engine name and font scale shown are those of
// the moment; any index past 5 gives the close label.
std::string tools_menu_label(const AppState& app, std::size_t item) {
    switch (item) {
        case 0: return "1. Quản lý Tải xuống (" + std::to_string(app.downloads.size()) + " tệp)";
        case 1: return "2. Máy tìm kiếm: [" + std::string(engine_name(app.search_engine)) + "]";
        case 2: return "3. Cỡ chữ đọc báo: [" + font_scale_percent(app.font_scale) + "%] (Nhấn [L1]/[R1] đổi)";
        case 3: return std::string("4. Kiểm tra Cập nhật (") + CATALOGUE_HOST + ")";
        case 4: return "5. Tải lại trang (Reload)";
        case 5: return "6. Về Trang chủ (Home)";
        default: return "7. Đóng menu [B]";
    }
}

void draw_tools_menu(Canvas& canvas, AppState& app, std::int32_t w, std::int32_t h) {
    Framebuffer& fb = canvas.framebuffer;
    fill_all(fb, Palette::BACKDROP_MENU);
    const std::int32_t x0 = (w - MENU_W) / 2;
    const std::int32_t y0 = (h - MENU_H) / 2;
    fill_rounded_rect(fb, x0, y0, MENU_W, MENU_H, 12, Palette::PANEL);
    stroke_rounded_rect(fb, x0, y0, MENU_W, MENU_H, 12, 2, Palette::AMBER);
    draw_text(canvas, "Menu Công cụ & Tùy chọn", x0 + 24, y0 + 20, Palette::AMBER, 18.0f);
    fill_rect(fb, x0 + 20, y0 + 50, 400, 1, Palette::SEPARATOR);

    for (std::size_t i = 0; i < MENU_ITEMS; ++i) {
        // Rows step 42 pixels from y0+64, so the last one, i=6, starts at y0+316 and ends at
        // y0+352, inside the 378-pixel panel.
        const std::int32_t step = 42 * static_cast<std::int32_t>(i);
        const std::int32_t ix = x0 + 20;
        const std::int32_t iy = y0 + 64 + step;
        const bool hovered = hover_test(app, ix, iy, 400, 36, hit_index(HitKind::MenuItem, i));
        fill_rounded_rect(fb, ix, iy, 400, 36, 6, hovered ? Palette::BUTTON_HOVER : Palette::BUTTON);
        if (hovered) stroke_rounded_rect(fb, ix, iy, 400, 36, 6, 1, Palette::AMBER);
        draw_text(canvas, tools_menu_label(app, i), x0 + 36, y0 + 73 + step, hovered ? Palette::WHITE : Palette::TEXT,
                  14.0f);
    }
}
