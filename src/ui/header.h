#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct AppState;
struct Canvas;

inline constexpr std::int32_t HEADER_HEIGHT = 56;

// Display names of the search engines, indexed by AppState::search_engine.
inline constexpr std::array<std::string_view, 4> ENGINE_NAMES = {"Google VN", "DuckDuckGo",
                                                                 "Wikipedia VN", "Hacker News"};

// The engine's display name; an index out of range falls back to the first engine.
std::string_view engine_name(std::uint8_t index);

// The downloads indicator's label, text colour and idle outline: a running install first, then
// the first running download, then the number of finished ones.
struct IndicatorLook {
    std::string label;
    std::uint32_t text;
    std::uint32_t outline;
};
IndicatorLook downloads_indicator(const AppState& app);

// Width of the header's URL box on a screen w pixels wide.
std::int32_t url_box_width(std::int32_t w);

// The bar at the top of every screen: logo, URL box, buttons and status icons.
void draw_header(Canvas& canvas, AppState& app, std::int32_t w);
