#pragma once
#include <cstdint>
#include <string>

struct AppState;
struct Canvas;

// The overlays drawn over the current screen, in the order render_frame draws them. Each layer
// replaces every pixel, so the screen behind is not visible; hovered is only ever replaced here,
// never cleared, so a screen element under a layer stays recorded.

// Seven items; none is drawn when menu_open is false (the caller checks).
void draw_tools_menu(Canvas& canvas, AppState& app, std::int32_t w, std::int32_t h);
// Draws app.download_request, which must be present.
void draw_download_dialog(Canvas& canvas, AppState& app, std::int32_t w, std::int32_t h);
// Draws app.update_info, which must be present.
void draw_update_dialog(Canvas& canvas, AppState& app, std::int32_t w, std::int32_t h);
// Draws app.toast, which must be present; the caller decides whether it has expired.
void draw_toast(Canvas& canvas, const AppState& app, std::int32_t w, std::int32_t h);
void draw_loading_box(Canvas& canvas, std::int32_t w, std::int32_t h);

// The tools menu's label for item i (0 to 6).
std::string tools_menu_label(const AppState& app, std::size_t item);
