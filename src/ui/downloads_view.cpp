/*
 * Draws the downloads screen: a title, the storage folder chosen by whether /mnt/SDCARD exists,
 * and a back button registered as a hover target. Below that comes either an empty-list message or
 * one row per download, newest first, followed by a footer of key hints. Each row puts a status
 * pill at its right, sized to its text, and fits the name and destination path into the space left
 * of it.
 */
#include "ui/downloads_view.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "graphics/canvas.h"
#include "graphics/text.h"
#include "main/app_state.h"
#include "ui/downloads_status.h"
#include "ui/hover.h"
#include "ui/shorten_text.h"

namespace {

constexpr std::int32_t FIRST_ROW_TOP = 150;
constexpr std::int32_t ROW_STEP = 64;
constexpr std::int32_t ROW_HEIGHT = 54;
constexpr std::int32_t TEXT_X = 60;
constexpr std::int32_t TEXT_MARGIN = 12;  // between a row's texts and its status pill

// Runs stat on every draw; only whether the call succeeds matters, not what kind of entry the path
// is.
bool sd_card_present() {
    struct stat info {};
    return ::stat("/mnt/SDCARD", &info) == 0;
}

void draw_back_button(Canvas& canvas, AppState& app, std::int32_t w) {
    const bool hovered = hover_test(app, w - 184, 80, 140, 34, hit(HitKind::DownloadsBack));
    fill_rounded_rect(canvas.framebuffer, w - 184, 80, 140, 34, 6,
                      hovered ? Palette::SEPARATOR : Palette::BUTTON);
    draw_text(canvas, "← [B] Trở lại", w - 162, 88, Palette::ACCENT, 14.0f);
}

// The texts of a row, reused from row to row.
struct RowTexts {
    std::string name, cut_path, path;
};

void draw_row(Canvas& canvas, const DownloadEntry& entry, std::int32_t y, std::int32_t w, RowTexts& texts) {
    Framebuffer& fb = canvas.framebuffer;
    fill_rounded_rect(fb, 44, y, w - 88, ROW_HEIGHT, 8, Palette::PLACEHOLDER);
    stroke_rounded_rect(fb, 44, y, w - 88, ROW_HEIGHT, 8, 1, Palette::PLACEHOLDER_OUTLINE);

    const DownloadStatus status = download_status(entry);
    const std::int32_t tw = text_width(canvas, status.text, 13.0f);
    // The pill is tw + 20 wide and ends 60 pixels inside the right edge, with its text 10 pixels
    // in; e.g. w = 1280 and tw = 100 put the pill from 1100 to 1220 and the text at 1110.
    const std::int32_t pill_x = w - 80 - tw;
    fill_rounded_rect(fb, pill_x, y + 12, tw + 20, 28, 4, Palette::BUTTON);
    draw_text(canvas, status.text, w - 70 - tw, y + 18, status.colour, 13.0f);

    // Both lines end before the pill, which grows leftwards with its text.
    const std::int32_t room = pill_x - TEXT_MARGIN - TEXT_X;
    fit_text_into(texts.name, canvas, entry.name, 15.0f, room);
    draw_text(canvas, texts.name, TEXT_X, y + 10, Palette::TEXT, 15.0f);
    // The path is cut by character count first, then fitted by pixel width into the same room as
    // the name.
    shorten_chars_into(texts.cut_path, entry.dest_path, 50, 47);
    fit_text_into(texts.path, canvas, texts.cut_path, 12.0f, room);
    draw_text(canvas, texts.path, TEXT_X, y + 32, Palette::TEXT_DIM, 12.0f);
}

void draw_footer(Canvas& canvas, std::int32_t w, std::int32_t h) {
    // Clamped so that on a screen under 44 high the bar starts at row 0 with a non-negative
    // height.
    const std::int32_t top = std::max(h - 44, 0);
    fill_rect(canvas.framebuffer, 0, top, w, h - top, Palette::BAR);
    draw_text(canvas, "[B] Quay lại   [X] Xóa danh sách tải   [SELECT] Chuột BẬT/TẮT", 44, h - 30,
              Palette::TEXT_DIM, 13.0f);
}

}  // namespace

void draw_downloads(Canvas& canvas, AppState& app, std::int32_t w, std::int32_t h) {
    draw_text(canvas, "Danh sách Tệp đã tải xuống", 44, 80, Palette::ACCENT, 22.0f);
    draw_text(canvas,
              sd_card_present() ? "Thư mục lưu trữ: /mnt/SDCARD/Downloads/"
                                : "Thư mục lưu trữ: ./downloads/",
              44, 110, Palette::TEXT_DIM, 13.0f);
    draw_back_button(canvas, app, w);
    fill_rect(canvas.framebuffer, 44, 138, w - 88, 1, Palette::SEPARATOR);

    if (app.downloads.empty()) {
        draw_text(canvas, "Chưa có tệp nào được tải xuống trong phiên này.", 44, 180,
                  Palette::TEXT_DIM, 16.0f);
        draw_text(canvas,
                  "Khi bạn nhấn vào liên kết tệp (.zip, .gba, .pdf...) hoặc lưu ảnh, tiến trình sẽ "
                  "xuất hiện ở đây.",
                  44, 210, Palette::TEXT_DIM, 13.0f);
        // Returns before draw_footer, so the empty screen has no key-hint bar.
        return;
    }

    // Newest first; rows that would start below the last slot are left out.
    RowTexts texts;
    std::int32_t y = FIRST_ROW_TOP;
    // Stops once y passes h - 80; e.g. h = 720 allows tops 150, 214, and so on up to 598, so at
    // most 8 rows.
    for (auto it = app.downloads.rbegin(); it != app.downloads.rend() && y <= h - 80; ++it) {
        draw_row(canvas, *it, y, w, texts);
        y += ROW_STEP;
    }
    draw_footer(canvas, w, h);
}
