#pragma once
#include <cstdint>

struct AppState;
struct Canvas;

// The downloads list below the header, newest first; records its back button in hovered.
void draw_downloads(Canvas& canvas, AppState& app, std::int32_t w, std::int32_t h);
