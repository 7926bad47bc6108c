/*
 * Draws the top bar: the logo, the URL box with a search engine pill and either the address or a
 * prompt, and a row of buttons starting 475 pixels from the right edge. Each button is sized to
 * its label and tested for hover before it is drawn. downloads_indicator picks the downloads
 * button's label and colours from update and download state. engine_name is also used by the home
 * screen.
 */
#include "ui/header.h"

#include <string>

#include "graphics/canvas.h"
#include "main/app_state.h"
#include "ui/hover.h"
#include "ui/shorten_text.h"

namespace {

constexpr std::int32_t BUTTON_Y = 13;
constexpr std::int32_t BUTTON_H = 30;
constexpr std::int32_t BUTTON_GAP = 6;
constexpr float BUTTON_TEXT = 13.0f;
constexpr std::uint32_t NO_OUTLINE = 0;

}  // namespace

IndicatorLook downloads_indicator(const AppState& app) {
    // An install in progress takes precedence over every download.
    if (app.update_running) {
        return {"↓ Update: " + std::to_string(app.update_percent) + "%", Palette::ACCENT,
                Palette::PRIMARY_HOVER};
    }
    // Counts finished downloads only until the first running one, which returns at once with its
    // percent; e.g. states done, running, done show the running one's percent.
    std::size_t done = 0;
    for (const DownloadEntry& entry : app.downloads) {
        if (entry.state == DOWNLOAD_RUNNING) {
            return {"↓ " + std::to_string(entry.percent) + "%", Palette::ACCENT, Palette::PRIMARY_HOVER};
        }
        if (entry.state == DOWNLOAD_DONE) ++done;
    }
    if (done > 0) {
        return {"✓ Tải (" + std::to_string(done) + ")", Palette::GREEN_TEXT, Palette::GREEN_OUTLINE};
    }
    // Reached with no running or finished download, including an empty list or one holding only
    // failed entries.
    return {"↓ Tệp", Palette::TEXT_DIM, Palette::SEPARATOR};
}

namespace {

constexpr std::int32_t ADDRESS_MARGIN = 8;  // as the engine pill's inset from the box's left edge

void draw_url_box(Canvas& canvas, AppState& app, std::int32_t w) {
    Framebuffer& fb = canvas.framebuffer;
    const std::int32_t bw = url_box_width(w);
    // Hovered: a lighter fill and a 2-pixel accent outline. Otherwise the fill marks loading and
    // the outline is a 1-pixel separator.
    if (hover_test(app, 110, 10, bw, 36, hit(HitKind::UrlBar))) {
        fill_rounded_rect(fb, 110, 10, bw, 36, 8, Palette::BUTTON_HOVER);
        stroke_rounded_rect(fb, 110, 10, bw, 36, 8, 2, Palette::ACCENT);
    } else {
        fill_rounded_rect(fb, 110, 10, bw, 36, 8, app.loading ? Palette::BUTTON_HOVER : Palette::BUTTON);
        stroke_rounded_rect(fb, 110, 10, bw, 36, 8, 1, Palette::SEPARATOR);
    }

    const std::string pill = "[" + std::string(engine_name(app.search_engine)) + "]";
    const std::int32_t ew = text_width(canvas, pill, 13.0f);
    fill_rounded_rect(fb, 118, 17, ew + 12, 22, 4, Palette::BAR);
    draw_text(canvas, pill, 124, 21, Palette::ACCENT, 13.0f);

    // The address shows only inside the box, ending as far inside its right edge as the pill
    // starts inside its left one: a long one is cut there and ends in "...", rather than run on
    // between and under the buttons. The clip holds whatever a text does at a narrow width.
    const ClipScope clip(fb, 110 + 2, 10 + 2, bw - 4, 36 - 4);
    // The pill spans 118 to 130 + ew, so the text starts 8 pixels past its end.
    const std::int32_t text_x = ew + 138;
    if (app.loading) {
        draw_text(canvas, "Đang tải nội dung web...", text_x, 20, app.page ? Palette::TEXT : Palette::TEXT_DIM,
                  15.0f);
    } else if (app.page) {
        std::string shown;
        // Room runs from text_x to 8 pixels before the box's right edge at 110 + bw; e.g. w = 1280
        // gives bw = 680, and with ew = 80 the address gets 790 - 8 - 218 = 564 pixels.
        fit_text_into(shown, canvas, app.page->url, 15.0f, 110 + bw - ADDRESS_MARGIN - text_x);
        draw_text(canvas, shown, text_x, 20, Palette::TEXT, 15.0f);
    } else {
        draw_text(canvas, "Tìm kiếm Google hoặc nhập URL... [X]", ew + 138, 20, Palette::TEXT_DIM, 15.0f);
    }
}

// One header button at x; returns its width.
std::int32_t draw_button(Canvas& canvas, std::int32_t x, std::string_view label, std::uint32_t text,
                         bool hovered, std::uint32_t outline) {
    Framebuffer& fb = canvas.framebuffer;
    // The label plus 7 pixels on each side, the same sum as button_width, so the hover box matches
    // the drawn button.
    const std::int32_t bw = text_width(canvas, label, BUTTON_TEXT) + 14;
    fill_rounded_rect(fb, x, BUTTON_Y, bw, BUTTON_H, 4, hovered ? Palette::BUTTON_HOVER : Palette::BUTTON);
    if (outline != NO_OUTLINE) stroke_rounded_rect(fb, x, BUTTON_Y, bw, BUTTON_H, 4, 1, outline);
    draw_text(canvas, label, x + 7, 20, text, BUTTON_TEXT);
    return bw;
}

std::int32_t button_width(const Canvas& canvas, std::string_view label) {
    return text_width(canvas, label, BUTTON_TEXT) + 14;
}

// Decorative signal bars, battery and charge text; they show no real state.
void draw_status_icons(Canvas& canvas, std::int32_t k) {
    Framebuffer& fb = canvas.framebuffer;
    fill_rounded_rect(fb, k + 28, 30, 3, 4, 1, Palette::ACCENT);
    fill_rounded_rect(fb, k + 33, 27, 3, 7, 1, Palette::ACCENT);
    fill_rounded_rect(fb, k + 38, 24, 3, 10, 1, Palette::ACCENT);
    fill_rounded_rect(fb, k + 43, 22, 3, 12, 1, Palette::ACCENT);
    stroke_rounded_rect(fb, k + 52, 22, 22, 12, 2, 1, Palette::TEXT_DIM);
    fill_rect(fb, k + 74, 25, 2, 6, Palette::TEXT_DIM);
    fill_rounded_rect(fb, k + 54, 24, 17, 8, 1, Palette::GREEN_OUTLINE);
    draw_text(canvas, "95%", k + 80, 21, Palette::TEXT_DIM, 12.0f);
}

void draw_buttons(Canvas& canvas, AppState& app, std::int32_t w) {
    // Buttons run left to right from w - 475, each followed by a 6-pixel gap; the toggle comes
    // last.
    std::int32_t x = w - 475;

    const std::string_view search = "[X] Tìm";
    // Hover is tested with button_width before drawing, because draw_button needs the result for
    // its fill and outline.
    bool hovered = hover_test(app, x, BUTTON_Y, button_width(canvas, search), BUTTON_H, hit(HitKind::SearchButton));
    x += draw_button(canvas, x, search, Palette::ACCENT, hovered, hovered ? Palette::ACCENT : NO_OUTLINE) + BUTTON_GAP;

    const std::string_view menu = "[Y] Menu";
    hovered = hover_test(app, x, BUTTON_Y, button_width(canvas, menu), BUTTON_H, hit(HitKind::MenuButton));
    x += draw_button(canvas, x, menu, Palette::AMBER, hovered, hovered ? Palette::AMBER : NO_OUTLINE) + BUTTON_GAP;

    const IndicatorLook look = downloads_indicator(app);
    hovered = hover_test(app, x, BUTTON_Y, button_width(canvas, look.label), BUTTON_H,
                         hit(HitKind::DownloadsButton));
    x += draw_button(canvas, x, look.label, look.text, hovered, hovered ? Palette::ACCENT : look.outline) +
         BUTTON_GAP;

    const std::string_view toggle = app.cursor_mode ? "[SEL] Chuột" : "[SEL] D-Pad";
    const std::int32_t toggle_label_w = text_width(canvas, toggle, BUTTON_TEXT);
    // The label width is kept because the status icons are placed from it.
    hovered = hover_test(app, x, BUTTON_Y, toggle_label_w + 14, BUTTON_H, hit(HitKind::ModeToggle));
    draw_button(canvas, x, toggle, app.cursor_mode ? Palette::ACCENT : Palette::TEXT_DIM, hovered,
                app.cursor_mode ? Palette::ACCENT : NO_OUTLINE);

    // Icons are placed from x + label width, so the first bar (offset 28) sits 14 pixels past the
    // toggle's right edge.
    draw_status_icons(canvas, x + toggle_label_w);
}

}  // namespace

std::string_view engine_name(std::uint8_t index) {
    // Falls back to index 0 for any index past the table, e.g. 4 or 255.
    return index < ENGINE_NAMES.size() ? ENGINE_NAMES[index] : ENGINE_NAMES[0];
}

// Leaves 600 pixels for the logo and buttons, with a floor of 180; e.g. w = 640 gives 180 and w =
// 1280 gives 680.
std::int32_t url_box_width(std::int32_t w) { return w - 600 > 180 ? w - 600 : 180; }

void draw_header(Canvas& canvas, AppState& app, std::int32_t w) {
    Framebuffer& fb = canvas.framebuffer;
    // The header's last row is overdrawn by a 1-pixel separator.
    fill_rect(fb, 0, 0, w, HEADER_HEIGHT, Palette::BAR);
    fill_rect(fb, 0, HEADER_HEIGHT - 1, w, 1, Palette::SEPARATOR);
    draw_text(canvas, "NIMBRA", 22, 18, Palette::ACCENT, 20.0f);
    draw_url_box(canvas, app, w);
    draw_buttons(canvas, app, w);
}
