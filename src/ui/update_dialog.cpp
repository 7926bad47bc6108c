/*
 * Draws the update dialog from app.update_info, which must be set. It shows rows for version,
 * size, server and shortened notes, then install and close buttons, and the install label depends
 * on whether the offered version is newer.
 */
#include "graphics/canvas.h"
#include "main/app_state.h"
#include "ui/dialog_frame.h"
#include "ui/overlays.h"
#include "ui/shorten_text.h"
#include "web_engine/sources/catalogue.h"

void draw_update_dialog(Canvas& canvas, AppState& app, std::int32_t w, std::int32_t h) {
    const UpdateInfo& info = *app.update_info;
    const auto [x0, y0] = draw_dialog_frame(canvas, w, h, 330, Palette::AMBER);
    draw_text(canvas, std::string("Cập nhật NIMBRA (") + CATALOGUE_HOST + ")", x0 + 24, y0 + 14, Palette::AMBER,
              18.0f);

    const std::int32_t vx = x0 + 140;
    const std::string current = CURRENT_VERSION;
    // When newer, the row shows the offered version beside the current one and is drawn green;
    // otherwise it shows only the current version, in the accent colour.
    const std::string version = info.is_newer
                                    ? version_text(info.version) + " (Mới)  ←  " + version_text(current) + " (Hiện tại)"
                                    : version_text(current) + " (Đã là phiên bản mới nhất)";
    draw_dialog_row(canvas, x0, vx, y0 + 64, "Phiên bản:", version, 15.0f,
                    info.is_newer ? Palette::GREEN_TEXT : Palette::ACCENT);
    draw_dialog_row(canvas, x0, vx, y0 + 96, "Dung lượng:", info.size, 14.0f, Palette::TEXT);
    draw_dialog_row(canvas, x0, vx, y0 + 128, "Máy chủ cập nhật:", std::string("https://") + CATALOGUE_HOST, 14.0f,
                    Palette::ACCENT);
    std::string notes;
    // Notes over 50 characters are cut to 48 plus "...", so the row never shows more than 51
    // characters.
    shorten_chars_into(notes, info.notes, 50, 48);
    draw_dialog_row(canvas, x0, vx, y0 + 160, "Ghi chú:", notes, 13.0f, Palette::TEXT_BULLET);

    fill_rect(canvas.framebuffer, x0 + 20, y0 + 266, 600, 1, Palette::SEPARATOR);

    const std::int32_t top = y0 + 280;
    // Both buttons share the top edge at y0+280, below the separator at y0+266; the install label
    // changes, but its hit kind is always UpdateInstall.
    draw_dialog_button(canvas, app, top,
                       {x0 + 24, 180, Palette::PRIMARY, Palette::PRIMARY_HOVER, HitKind::UpdateInstall,
                        info.is_newer ? "[A] Cập nhật ngay" : "[A] Cài đặt lại từ Store", x0 + 40, Palette::WHITE, NO_OUTLINE});
    draw_dialog_button(canvas, app, top,
                       {x0 + 506, 110, Palette::SEPARATOR, Palette::OUTLINE, HitKind::UpdateClose, "[B] Đóng",
                        x0 + 526, Palette::TEXT_PARAGRAPH, NO_OUTLINE});
}
