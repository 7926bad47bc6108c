/*
 * Draws the home screen: a centred title, a subtitle naming the current search engine, a grid of
 * link tiles four per row, a list of news headlines, and a bottom bar of key hints. Tiles and news
 * rows register as hover targets. In cursor mode a tile is highlighted when hovered; otherwise it
 * is highlighted when its index equals app.selected_tile. Each tile's icon is a disc with a
 * vertical two-colour gradient, a lighter rim arc, and a shadowed letter.
 */
#include "ui/home_screen.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/canvas.h"
#include "main/app_state.h"
#include "ui/header.h"
#include "ui/hover.h"
#include "ui/shorten_text.h"
#include "base/utf8.h"

namespace {

constexpr std::int32_t DISC_RADIUS = 18;

std::uint32_t channel(std::uint32_t colour, int shift) { return (colour >> shift) & 0xFF; }

// Blend of the two disc colours for row dy (-18 at the top, 18 at the bottom).
std::uint32_t disc_row_colour(std::uint32_t top, std::uint32_t bottom, std::int32_t dy) {
    // t runs from 0 at dy = -18 to 1 at dy = 18; e.g. at dy = 0, t = 0.5 and each channel is the
    // mean of the two colours. Alpha is forced opaque.
    const float t = static_cast<float>(dy + DISC_RADIUS) / 36.0f;
    std::uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const float v = t * static_cast<float>(channel(bottom, shift)) +
                        (1.0f - t) * static_cast<float>(channel(top, shift));
        // Clamped to 255 so a channel can never spill into the neighbouring one.
        out |= std::min<std::uint32_t>(static_cast<std::uint32_t>(v), 255) << shift;
    }
    return out;
}

// Each row of the disc is one run: every dx with dx^2 + dy^2 <= 18^2.
void draw_icon_disc(Framebuffer& fb, std::int32_t cx, std::int32_t cy, const HomeLink& link) {
    for (std::int32_t dy = -DISC_RADIUS; dy <= DISC_RADIUS; ++dy) {
        const std::uint32_t colour = disc_row_colour(link.color_top, link.color_bottom, dy);
        std::int32_t half = 0;
        while ((half + 1) * (half + 1) + dy * dy <= DISC_RADIUS * DISC_RADIUS) ++half;
        fill_rect(fb, cx - half, cy + dy, 2 * half + 1, 1, colour);
    }
}

// A thin lighter arc along the disc's upper rim, one pixel per column.
void draw_disc_highlight(Framebuffer& fb, std::int32_t cx, std::int32_t tile_y) {
    const DrawBounds bounds = draw_bounds(fb);
    for (std::int32_t dx = -16; dx <= 16; ++dx) {
        const std::int32_t px = cx + dx;
        // The disc's centre row is tile_y + 36, so py = centre + 1 - sqrt(324 - dx^2), one row
        // inside its top rim; e.g. dx = 0 gives tile_y + 19.
        const std::int32_t py = tile_y + 37 - static_cast<std::int32_t>(std::sqrt(static_cast<float>(324 - dx * dx)));
        if (!bounds.holds(px, py)) continue;
        std::uint32_t& pixel = fb.back[static_cast<std::size_t>(py) * fb.width + static_cast<std::size_t>(px)];
        std::uint32_t out = 0xFF000000u;
        // Mixes 175/255 of each channel with 80/255 of white (20400 = 80 * 255); e.g. 0 becomes 80
        // and 255 stays 255.
        for (int shift : {16, 8, 0}) out |= ((175 * channel(pixel, shift) + 20400) / 255) << shift;
        pixel = out;
    }
}

void draw_tile(Canvas& canvas, const AppState& app, const HomeLink& link, std::int32_t x, std::int32_t y,
               bool highlighted) {
    Framebuffer& fb = canvas.framebuffer;
    if (highlighted) {
        fill_rounded_rect(fb, x, y, HOME_TILE_W, HOME_TILE_H, 12, Palette::BUTTON);
        // A highlighted tile gets a 1-pixel primary ring two pixels outside it and a 2-pixel
        // accent outline on the tile itself.
        stroke_rounded_rect(fb, x - 2, y - 2, HOME_TILE_W + 4, HOME_TILE_H + 4, 14, 1, Palette::PRIMARY);
        stroke_rounded_rect(fb, x, y, HOME_TILE_W, HOME_TILE_H, 12, 2, Palette::ACCENT);
    } else {
        fill_rounded_rect(fb, x, y, HOME_TILE_W, HOME_TILE_H, 12, Palette::PANEL);
        stroke_rounded_rect(fb, x, y, HOME_TILE_W, HOME_TILE_H, 12, 1, Palette::BUTTON);
    }
    draw_icon_disc(fb, x + 34, y + 36, link);
    draw_disc_highlight(fb, x + 34, y);

    std::string letter;
    append_utf8(letter, link.icon);
    // Centres the letter on the disc's column x + 34. The shadow, one pixel down and right, is
    // drawn first so the white letter covers it.
    const std::int32_t lx = x + 34 - text_width(canvas, letter, 18.0f) / 2;
    draw_text(canvas, letter, lx + 1, y + 28, Palette::ICON_SHADOW, 18.0f);
    draw_text(canvas, letter, lx, y + 27, Palette::WHITE, 18.0f);

    draw_text(canvas, link.name, x + 62, y + 27, Palette::TEXT, 16.0f);
    draw_text(canvas, link.subtitle, x + 16, y + 64, Palette::TEXT_DIM, 11.0f);
    if (highlighted) {
        draw_text(canvas, app.cursor_mode ? "[A] Mở trang" : "[A] Nhấp chọn", x + 16, y + 84, Palette::ACCENT,
                  11.0f);
    }
}

void draw_tiles(Canvas& canvas, AppState& app, std::int32_t x0) {
    for (std::size_t i = 0; i < app.home_links.size(); ++i) {
        // Four columns 230 apart and rows 114 apart from y = 118; e.g. tile 5 sits in column 1,
        // row 1, at (x0 + 230, 232).
        const std::int32_t x = x0 + static_cast<std::int32_t>(i % 4) * 230;
        const std::int32_t y = 118 + static_cast<std::int32_t>(i / 4) * 114;
        // Hover is tested only in cursor mode, so in D-Pad mode the tiles record no hover target.
        const bool highlighted = app.cursor_mode
                                     ? hover_test(app, x, y, HOME_TILE_W, HOME_TILE_H, hit_index(HitKind::HomeTile, i))
                                     : i == app.selected_tile;
        draw_tile(canvas, app, app.home_links[i], x, y, highlighted);
    }
}

void draw_news(Canvas& canvas, AppState& app, std::int32_t x0) {
    Framebuffer& fb = canvas.framebuffer;
    draw_text(canvas, "Tin tức Mới nhất • Việt Nam", x0, 468, Palette::TEXT, 16.0f);
    for (std::size_t j = 0; j < app.news.size(); ++j) {
        // Rows are 48 apart from y = 492, each 42 high with a 6-pixel gap, and are not limited by
        // the screen height.
        const std::int32_t y = 492 + 48 * static_cast<std::int32_t>(j);
        if (hover_test(app, x0, y, HOME_GRID_WIDTH, 42, hit_index(HitKind::NewsRow, j))) {
            fill_rounded_rect(fb, x0, y, HOME_GRID_WIDTH, 42, 8, Palette::BUTTON);
            stroke_rounded_rect(fb, x0, y, HOME_GRID_WIDTH, 42, 8, 1, Palette::ACCENT);
        } else {
            fill_rounded_rect(fb, x0, y, HOME_GRID_WIDTH, 42, 8, Palette::NEWS_ROW);
            stroke_rounded_rect(fb, x0, y, HOME_GRID_WIDTH, 42, 8, 1, Palette::NEWS_ROW_OUTLINE);
        }
        const NewsItem& item = app.news[j];
        // The meta text ends at x0 + 890, and the title gets 866 - mw pixels from x0 + 16, leaving
        // an 8-pixel gap before the meta.
        const std::int32_t mw = text_width(canvas, item.meta, 12.0f);
        draw_text(canvas, fit_headline(canvas, item.title, 866 - mw), x0 + 16, y + 15, Palette::TEXT, 14.0f);
        draw_text(canvas, item.meta, x0 + 890 - mw, y + 16, Palette::TEXT_DIM, 12.0f);
    }
}

void draw_centred(Canvas& canvas, std::string_view text, std::int32_t w, std::int32_t top, std::uint32_t colour,
                  float px) {
    draw_text(canvas, text, (w - text_width(canvas, text, px)) / 2, top, colour, px);
}

}  // namespace

std::string fit_headline(const Canvas& canvas, std::string_view title, std::int32_t room) {
    std::string shown;
    fit_text_into(shown, canvas, title, 14.0f, room);
    return shown;
}

void draw_home(Canvas& canvas, AppState& app, std::int32_t w, std::int32_t h) {
    Framebuffer& fb = canvas.framebuffer;
    draw_centred(canvas, "NIMBRA Trình duyệt Cầm tay", w, 66, Palette::TEXT, 22.0f);
    const std::string subtitle = "Chế độ Đọc Tinh gọn & Tin tức Việt Nam • [" +
                                 std::string(engine_name(app.search_engine)) + "] Đang bật";
    draw_centred(canvas, subtitle, w, 92, Palette::TEXT_DIM, 13.0f);

    // Tiles and news share one centred column HOME_GRID_WIDTH wide.
    const std::int32_t x0 = (w - HOME_GRID_WIDTH) / 2;
    draw_tiles(canvas, app, x0);
    draw_news(canvas, app, x0);

    // A 40-high bottom bar with a separator on its top row.
    fill_rect(fb, 0, h - 40, w, 40, Palette::BAR);
    fill_rect(fb, 0, h - 40, w, 1, Palette::SEPARATOR);
    draw_centred(canvas,
                 "[D-Pad/Cần] Chuột   [A] Nhấp   [SELECT] Đổi Chuột/D-Pad   [X] URL   [Y] Công cụ   [MENU] Thoát", w,
                 h - 27, Palette::TEXT_DIM, 13.0f);
}
