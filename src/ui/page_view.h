#pragma once
#include <cstdint>

struct AppState;
struct Canvas;

// The reader view of the current page below the header. Lays the page out when it has no lines,
// clamps its scroll, rebuilds link_rects and records the element under the cursor in hovered.
// w and h are the framebuffer's size.
void draw_page(Canvas& canvas, AppState& app, std::int32_t w, std::int32_t h);
