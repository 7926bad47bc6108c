#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/canvas_fixture.h"
#include "keyboard/keyboard.h"
#include "main/app_state.h"
#include "ui/frame.h"

// Twelve tiles like the built-in ones; tile 0's disc runs from black at the top to white at the
// bottom so its shading can be checked by hand.
inline std::vector<HomeLink> test_tiles() {
    std::vector<HomeLink> tiles;
    for (int i = 0; i < 12; ++i) {
        tiles.push_back({"Tile " + std::to_string(i), "Subtitle", "https://example.com/" + std::to_string(i),
                         U'A', 0xFF6366F1, 0xFF4F46E5});
    }
    tiles[0].color_top = 0xFF000000;
    tiles[0].color_bottom = 0xFFFFFFFF;
    return tiles;
}

inline std::vector<NewsItem> test_news() {
    return {{"First headline", "▲ 1 điểm", "https://example.com/a"},
            {"Second headline", "▲ 2 điểm", "https://example.com/b"},
            {"Third headline", "▲ 3 điểm", "https://example.com/c"},
            {"Fourth headline", "▲ 4 điểm", "https://example.com/d"}};
}

// A RAM screen, a state on the home screen and a keyboard, ready for render_frame.
struct FrameScreen {
    TestScreen screen;
    AppState app;
    Keyboard keyboard;

    explicit FrameScreen(std::size_t width = 1280, std::size_t height = 720) : screen(width, height) {
        app.home_links = test_tiles();
        app.news = test_news();
    }

    void render() { render_frame(screen.canvas, app, keyboard); }
    void cursor_at(float x, float y) {
        app.cursor_mode = true;
        app.cursor_x = x;
        app.cursor_y = y;
    }
    std::uint32_t at(std::int32_t x, std::int32_t y) const { return screen.at(x, y); }
    const std::vector<std::uint32_t>& pixels() const { return screen.fb.back; }
};
