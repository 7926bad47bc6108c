#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct AppState;
struct Canvas;

inline constexpr std::int32_t HOME_GRID_WIDTH = 906;
inline constexpr std::int32_t HOME_TILE_W = 216;
inline constexpr std::int32_t HOME_TILE_H = 104;

// A headline title as shown in a row with `room` pixels: whole when it fits at size 14, else the
// longest leading part that fits together with "...".
std::string fit_headline(const Canvas& canvas, std::string_view title, std::int32_t room);

// Title, quick-link tiles, headline rows and the footer of the home screen.
void draw_home(Canvas& canvas, AppState& app, std::int32_t w, std::int32_t h);
