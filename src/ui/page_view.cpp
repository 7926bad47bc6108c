#include "ui/page_view.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "graphics/canvas.h"
#include "graphics/layout.h"
#include "graphics/text.h"
#include "main/app_state.h"
#include "ui/hover.h"
#include "ui/page_lines.h"

namespace {

// The column of lines starts below the pills and the separator; the footer takes the bottom.
constexpr std::int32_t CONTENT_TOP = 110;
constexpr std::int32_t COLUMN_MARGIN = 44;  // the reader column's left and right margins
constexpr std::int32_t SEPARATOR_ROW = 106;
constexpr std::int32_t LAST_TOP_FROM_BOTTOM = 46;
constexpr std::int32_t FOOTER_HEIGHT = 40;
constexpr std::int32_t THUMB_MIN = 32;
constexpr std::uint8_t KIND_HEADING = 1;
constexpr std::uint8_t KIND_IMAGE = 6;

// Draws the back pill and returns its label's width, which places the site pill.
std::int32_t draw_back_pill(Canvas& canvas, AppState& app) {
    const std::string_view label =
        app.history.size() > 1 ? "← [B] Quay lại" : "← [B] Trang chủ";
    const std::int32_t tw = text_width(canvas, label, 14.0f);
    Framebuffer& fb = canvas.framebuffer;
    if (hover_test(app, 44, 66, tw + 24, 32, hit(HitKind::BackButton))) {
        fill_rounded_rect(fb, 44, 66, tw + 24, 32, 6, Palette::BUTTON_HOVER);
        stroke_rounded_rect(fb, 44, 66, tw + 24, 32, 6, 1, Palette::ACCENT);
    } else {
        fill_rounded_rect(fb, 44, 66, tw + 24, 32, 6, Palette::BUTTON);
    }
    draw_text(canvas, label, 56, 74, Palette::ACCENT, 14.0f);
    return tw;
}

void draw_site_pill(Canvas& canvas, const std::string& site, std::int32_t tw) {
    const std::int32_t sw = text_width(canvas, site, 13.0f);
    fill_rounded_rect(canvas.framebuffer, tw + 80, 66, sw + 18, 32, 6, Palette::BUTTON);
    draw_text(canvas, site, tw + 89, 75, Palette::ACCENT, 13.0f);
}

// Appends a link rectangle, reusing the storage of the entries kept from the previous frame.
std::size_t push_link_rect(std::vector<LinkRect>& rects, std::size_t& used, std::int32_t top,
                           std::int32_t w, const DisplayLine& line) {
    if (used == rects.size()) rects.emplace_back();
    LinkRect& rect = rects[used];
    rect.x = 44;
    rect.y = top;
    rect.w = w - 108;
    rect.h = 36;
    if (line.link) {
        rect.url.assign(*line.link);
    } else {
        rect.url.clear();
    }
    return used++;
}

void draw_line(Canvas& canvas, AppState& app, const DisplayLine& line, std::int32_t top,
               const LineView& view, std::vector<LinkRect>& rects, std::size_t& used,
               LineScratch& scratch) {
    if (line.is_link) {
        const std::size_t index = push_link_rect(rects, used, top, view.w, line);
        draw_link_row(canvas, app, line, top, view, index, scratch);
    } else if (line.kind == KIND_HEADING) {
        draw_heading_line(canvas, line, top, view);
    } else if (line.kind == KIND_IMAGE && line.has_image) {
        draw_picture_line(canvas, app, line, top, view, scratch);
    } else if (line.kind == KIND_IMAGE && line.picture_failed) {
        draw_failed_picture_line(canvas, app, line, top, view, scratch);
    } else if (line.kind == KIND_IMAGE) {
        draw_placeholder_line(canvas, app, line, top, view, scratch);
    } else {
        draw_text(canvas, line.text, 44, top, line.color, line.font_size);
    }
}

// Draws the lines that reach into the view. Layout places lines top to bottom without overlap,
// so both tops and bottoms rise with the index: a binary search finds the first line whose bottom
// reaches the column and the walk stops at the first line starting below it. A line cut by the
// scroll position shows only between the separator and the footer.
void draw_lines(Canvas& canvas, AppState& app, std::int32_t w, std::int32_t h) {
    const LineView view{w, SEPARATOR_ROW + 1, h - FOOTER_HEIGHT};
    // Nothing of the page is drawn outside its column: not over the margins, not over the scroll bar.
    const ClipScope clip(canvas.framebuffer, COLUMN_MARGIN, view.top, w - 2 * COLUMN_MARGIN, view.bottom - view.top);
    const Page& page = *app.page;
    const std::int32_t scroll = page.scroll;
    const auto& lines = page.lines;
    auto it = std::partition_point(lines.begin(), lines.end(), [&](const DisplayLine& line) {
        return line.y - scroll + CONTENT_TOP + line.height < CONTENT_TOP;
    });
    std::vector<LinkRect>& rects = app.link_rects;
    std::size_t used = 0;
    LineScratch scratch;
    for (; it != lines.end(); ++it) {
        const std::int32_t top = it->y - scroll + CONTENT_TOP;
        if (top > h - LAST_TOP_FROM_BOTTOM) break;
        if (top + it->height < CONTENT_TOP) continue;
        draw_line(canvas, app, *it, top, view, rects, used, scratch);
    }
    rects.resize(used);
}

void draw_scroll_bar(Framebuffer& fb, const Page& page, std::int32_t w, std::int32_t h) {
    fill_rect(fb, w - 12, CONTENT_TOP, 4, h - 158, Palette::BUTTON);
    if (page.max_scroll == 0) return;
    const float track = static_cast<float>(h - 158);
    float thumb_f = static_cast<float>(h - 114) /
                    static_cast<float>(std::max(page.content_height, 1)) * track;
    if (thumb_f < static_cast<float>(THUMB_MIN)) thumb_f = static_cast<float>(THUMB_MIN);
    if (thumb_f > track) thumb_f = track;
    const auto thumb = static_cast<std::int32_t>(thumb_f);
    const float travel = track - static_cast<float>(thumb);
    const auto offset = static_cast<std::int32_t>(static_cast<float>(page.scroll) /
                                                  static_cast<float>(page.max_scroll) * travel);
    fill_rounded_rect(fb, w - 13, CONTENT_TOP + offset, 6, thumb, 3, Palette::ACCENT);
}

void draw_footer(Canvas& canvas, float font_scale, std::int32_t w, std::int32_t h) {
    Framebuffer& fb = canvas.framebuffer;
    fill_rect(fb, 0, h - FOOTER_HEIGHT, w, FOOTER_HEIGHT, Palette::BAR);
    fill_rect(fb, 0, h - FOOTER_HEIGHT, w, 1, Palette::SEPARATOR);
    const std::string text = "[L1/R1] Cỡ chữ (" + font_scale_percent(font_scale) +
                             "%)   [L2/R2] Cuộn trang   [D-Pad] Chọn link   [A] Mở / Tải   "
                             "[B] Quay lại   [SELECT] Chuột";
    const std::int32_t tw = text_width(canvas, text, 13.0f);
    draw_text(canvas, text, (w - tw) / 2, h - 27, Palette::TEXT_DIM, 13.0f);
}

}  // namespace

void draw_page(Canvas& canvas, AppState& app, std::int32_t w, std::int32_t h) {
    if (!app.page) return;
    Page& page = *app.page;
    if (page.lines.empty() && !page.blocks.empty()) {
        layout_page(page, canvas, w - 88, h, app.font_scale);
    }
    page.scroll = std::min(std::max(page.scroll, 0), page.max_scroll);

    const std::int32_t tw = draw_back_pill(canvas, app);
    draw_site_pill(canvas, page.site, tw);
    fill_rect(canvas.framebuffer, 44, SEPARATOR_ROW, w - 88, 1, Palette::SEPARATOR);

    draw_lines(canvas, app, w, h);
    draw_scroll_bar(canvas.framebuffer, page, w, h);
    draw_footer(canvas, app.font_scale, w, h);
}
