/*
 * Draws the download confirmation dialog from app.download_request: file name, category,
 * destination folder and source address as rows, then three buttons. Their hit kinds let input
 * handling start the download, change the folder or cancel. Long values are cut to the room
 * between the value column and the panel's right margin.
 */
#include "graphics/canvas.h"
#include "main/app_state.h"
#include "ui/dialog_frame.h"
#include "ui/overlays.h"
#include "ui/shorten_text.h"

namespace {

// Values end this far inside the panel's right edge, as the labels start inside its left edge.
constexpr std::int32_t VALUE_MARGIN = 24;
// The value column starts at x0 + 120, so a value gets 640 - 120 - 24 = 496 pixels.
constexpr std::int32_t VALUE_ROOM = DIALOG_W - 120 - VALUE_MARGIN;

// A value as it fits its row: whole, or cut and ending in "...".
std::string fitted(const Canvas& canvas, std::string_view value, float px) {
    std::string shown;
    fit_text_into(shown, canvas, value, px, VALUE_ROOM);
    return shown;
}

}  // namespace

void draw_download_dialog(Canvas& canvas, AppState& app, std::int32_t w, std::int32_t h) {
    // Dereferenced without a check; render_frame calls this only while download_request holds a
    // value.
    const DownloadRequest& request = *app.download_request;
    const auto [x0, y0] = draw_dialog_frame(canvas, w, h, 310, Palette::ACCENT);
    draw_text(canvas, "Xác nhận Tải tệp về máy", x0 + 24, y0 + 14, Palette::TEXT, 18.0f);

    const std::int32_t vx = x0 + 120;
    draw_dialog_row(canvas, x0, vx, y0 + 64, "Tên tệp:", fitted(canvas, request.file_name, 15.0f), 15.0f,
                    Palette::ACCENT);
    draw_dialog_row(canvas, x0, vx, y0 + 96, "Phân loại:", request.category, 14.0f, Palette::TEXT);
    draw_dialog_row(canvas, x0, vx, y0 + 128, "Thư mục lưu:", fitted(canvas, request.dest_path, 14.0f), 14.0f,
                    Palette::GREEN_TEXT);
    // Wide letters can make even 55 characters pass the row's end.
    std::string source;
    // The address is cut by character count here, and then fitted by pixel width in the next call.
    shorten_chars_into(source, request.url, 55, 52);
    draw_dialog_row(canvas, x0, vx, y0 + 160, "Nguồn tải:", fitted(canvas, source, 13.0f), 13.0f, Palette::TEXT_DIM);

    // The separator is 600 wide from x0 + 20, so it ends at x0 + 620, 20 pixels inside each panel
    // edge.
    fill_rect(canvas.framebuffer, x0 + 20, y0 + 246, 600, 1, Palette::SEPARATOR);

    const std::int32_t top = y0 + 260;
    // The three buttons share one row: start at x0 + 24 (150 wide), folder at x0 + 190 (170 wide),
    // and cancel at x0 + 506 (110 wide, ending at x0 + 616, inside the 640-wide panel).
    draw_dialog_button(canvas, app, top,
                       {x0 + 24, 150, Palette::PRIMARY, Palette::PRIMARY_HOVER, HitKind::DownloadStart,
                        "[A] Bắt đầu tải", x0 + 40, Palette::WHITE, NO_OUTLINE});
    draw_dialog_button(canvas, app, top,
                       {x0 + 190, 170, Palette::BUTTON, Palette::SEPARATOR, HitKind::DownloadFolder,
                        "[X] Đổi thư mục", x0 + 210, Palette::TEXT, Palette::OUTLINE});
    draw_dialog_button(canvas, app, top,
                       {x0 + 506, 110, Palette::SEPARATOR, Palette::OUTLINE, HitKind::DownloadCancel, "[B] Hủy bỏ",
                        x0 + 524, Palette::TEXT_PARAGRAPH, NO_OUTLINE});
}
