#include <gtest/gtest.h>

#include <string>

#include "frame_fixture.h"
#include "ui/header.h"

namespace {
constexpr std::uint32_t BAR = 0xFF0F172A;
constexpr std::uint32_t SEPARATOR = 0xFF334155;
constexpr std::uint32_t IDLE_BUTTON = 0xFF1E293B;
constexpr std::uint32_t ACCENT = 0xFF38BDF8;
constexpr std::uint32_t AMBER = 0xFFF59E0B;
constexpr std::uint32_t CURSOR_OUTLINE = 0xFF080C14;

// Somewhere no screen element covers on the home screen at 1280 x 720.
constexpr std::int32_t EMPTY_X = 5;
constexpr std::int32_t EMPTY_Y = 300;
}  // namespace

TEST(Header, UrlBoxWidthFollowsScreenWidth) {
    const struct {
        std::int32_t w;
        std::int32_t expected;
    } cases[] = {{1280, 680}, {1024, 424}, {781, 181}, {780, 180}, {640, 180}};
    for (const auto& c : cases) EXPECT_EQ(url_box_width(c.w), c.expected) << c.w;

    // Where the box ends on screen: its idle outline is the last column, the bar follows.
    for (const std::int32_t w : {1280, 1024}) {
        FrameScreen frame(static_cast<std::size_t>(w), 720);
        frame.app.cursor_mode = false;
        frame.render();
        const std::int32_t right = 110 + url_box_width(w) - 1;
        EXPECT_EQ(frame.at(right, 28), SEPARATOR) << w;
        EXPECT_EQ(frame.at(right + 1, 28), BAR) << w;
        // The search button starts 475 pixels from the right edge.
        EXPECT_EQ(frame.at(w - 475, 28), IDLE_BUTTON) << w;
        EXPECT_EQ(frame.at(w - 476, 28), BAR) << w;
    }
}

TEST(Home, DpadSelectedTileIsHighlightedAndOthersIdle) {
    FrameScreen frame;
    frame.app.cursor_mode = false;
    frame.app.selected_tile = 5;  // second row, second column: (417, 232)
    frame.render();
    // Highlighted: accent outline, glow ring two pixels outside, darker fill.
    EXPECT_EQ(frame.at(525, 232), ACCENT);
    EXPECT_EQ(frame.at(525, 230), 0xFF0369A1u);
    EXPECT_EQ(frame.at(627, 282), IDLE_BUTTON);
    // Its neighbour at (187, 232) is idle: thin dark outline, no glow, panel fill.
    EXPECT_EQ(frame.at(295, 232), IDLE_BUTTON);
    EXPECT_EQ(frame.at(295, 230), 0xFF0B0F19u);
    EXPECT_EQ(frame.at(397, 282), 0xFF151D30u);
    // A 12-pixel corner leaves the box's own corner pixel as background.
    EXPECT_EQ(frame.at(417, 232), 0xFF0B0F19u);
}

TEST(Home, CursorModeHighlightsOnlyTheHoveredTile) {
    FrameScreen frame;
    frame.cursor_at(700, 140);  // tile 2 at (647, 118); selected_tile stays 0
    frame.render();
    EXPECT_EQ(frame.at(755, 118), ACCENT);
    EXPECT_EQ(frame.at(295, 118), IDLE_BUTTON);
}

TEST(Home, IconDiscIsShadedTopToBottomWithALighterRim) {
    FrameScreen frame;
    frame.app.cursor_mode = false;
    frame.app.selected_tile = 3;
    frame.render();
    // Tile 0 at (187, 118): disc centre (221, 154), black at the top to white at the bottom.
    EXPECT_EQ(frame.at(204, 154), 0xFF7F7F7Fu);  // middle row: 0.5 x 255 truncated
    EXPECT_EQ(frame.at(221, 172), 0xFFFFFFFFu);  // bottom row
    EXPECT_EQ(frame.at(221, 136), 0xFF000000u);  // top row, not on the rim
    // Rim: column 221 at row 137 (dy -17, value 7) lightened to (175 x 7 + 20400) / 255 = 84.
    EXPECT_EQ(frame.at(221, 137), 0xFF545454u);
    // Rim at dx 16: row 118 + 37 - 8 = 147 (dy -7, value 77) lightened to 132.
    EXPECT_EQ(frame.at(237, 147), 0xFF848484u);
    // Just above the disc the tile's own fill shows.
    EXPECT_EQ(frame.at(221, 135), 0xFF151D30u);
}

TEST(Frame, MenuLayerHidesTheScreenAndDialogLayerCoversTheMenu) {
    FrameScreen menu_frame;
    menu_frame.app.cursor_mode = false;
    menu_frame.app.menu_open = true;
    menu_frame.render();
    EXPECT_EQ(menu_frame.at(EMPTY_X, EMPTY_Y), 0x990B0F19u);
    EXPECT_EQ(menu_frame.at(200, 20), 0x990B0F19u) << "the header is under the layer too";
    EXPECT_EQ(menu_frame.at(640, 171), AMBER) << "menu panel outline";

    FrameScreen dialogs;
    dialogs.app.cursor_mode = false;
    dialogs.app.menu_open = true;
    dialogs.app.download_request = DownloadRequest{"https://example.com/a.zip", "a.zip", "./Downloads/a.zip",
                                                   "Tệp nén (Archive)", {"./Downloads"}, 0};
    dialogs.app.update_info = UpdateInfo{"nimbra", "Nimbra", "1.0.0", "1 MB", "u", "n", false};
    dialogs.render();
    EXPECT_EQ(dialogs.at(EMPTY_X, EMPTY_Y), 0xAA0B0F19u);
    // Only the update dialog shows: its amber outline at y0 = 195 and its title bar where the
    // download dialog's outline would be (y0 = 205).
    EXPECT_EQ(dialogs.at(640, 195), AMBER);
    EXPECT_EQ(dialogs.at(640, 205), IDLE_BUTTON);
}

TEST(Frame, LoadingBoxIsDrawnOverDialogsAndCursorOverEverything) {
    FrameScreen frame;
    frame.app.download_request = DownloadRequest{"https://example.com/a.zip", "a.zip", "./Downloads/a.zip",
                                                 "Tệp nén (Archive)", {"./Downloads"}, 0};
    frame.app.loading = true;
    frame.cursor_at(600, 340);  // inside the loading box (450, 315, 380, 90)
    frame.render();
    EXPECT_EQ(frame.at(640, 315), ACCENT) << "loading box outline over the dialog panel";
    EXPECT_EQ(frame.at(600, 340), CURSOR_OUTLINE);
}

TEST(Frame, CursorFillTurnsBlueWhileSomethingIsPointedAt) {
    const struct {
        const char* name;
        float x;
        float y;
        bool menu;
        std::uint32_t fill;
    } cases[] = {
        {"nothing under the cursor", EMPTY_X + 0.5f, EMPTY_Y, false, 0xFFFFFFFF},
        {"over a tile", 200, 130, false, ACCENT},
        {"tile under the menu layer", 200, 130, true, ACCENT},
    };
    for (const auto& c : cases) {
        FrameScreen frame;
        frame.cursor_at(c.x, c.y);
        frame.app.menu_open = c.menu;
        frame.render();
        const auto cx = static_cast<std::int32_t>(c.x);
        const auto cy = static_cast<std::int32_t>(c.y);
        EXPECT_EQ(frame.at(cx, cy), CURSOR_OUTLINE) << c.name;
        EXPECT_EQ(frame.at(cx + 1, cy + 2), c.fill) << c.name;
    }
}

TEST(Frame, NoCursorInDpadModeOrOnTheKeyboardScreen) {
    FrameScreen dpad;
    dpad.app.cursor_x = EMPTY_X;
    dpad.app.cursor_y = EMPTY_Y;
    dpad.app.cursor_mode = false;
    dpad.render();
    EXPECT_EQ(dpad.at(EMPTY_X, EMPTY_Y), 0xFF0B0F19u);

    FrameScreen keyboard;
    keyboard.cursor_at(EMPTY_X, EMPTY_Y);
    keyboard.app.screen = Screen::UrlInput;
    keyboard.render();
    EXPECT_EQ(keyboard.at(EMPTY_X, EMPTY_Y), 0xD0080C14u);
}

TEST(Frame, ExpiredToastIsNotDrawn) {
    FrameScreen plain;
    plain.app.cursor_mode = false;
    plain.render();

    FrameScreen expired;
    expired.app.cursor_mode = false;
    expired.app.toast = Toast{"Đã lưu", 0xFF34D399, MonotonicClock::now() - std::chrono::milliseconds(1)};
    expired.render();
    EXPECT_EQ(expired.pixels(), plain.pixels());

    FrameScreen live;
    live.app.cursor_mode = false;
    live.app.toast = Toast{"Đã lưu", 0xFF34D399, MonotonicClock::now() + std::chrono::seconds(60)};
    live.render();
    EXPECT_NE(live.pixels(), plain.pixels());
}

TEST(Frame, DownloadSourceLongerThan55CharactersIsShortened) {
    auto render_with_url = [](const std::string& url) {
        FrameScreen frame;
        frame.app.cursor_mode = false;
        frame.app.download_request =
            DownloadRequest{url, "a.zip", "./Downloads/a.zip", "Tệp nén (Archive)", {"./Downloads"}, 0};
        frame.render();
        return frame.pixels();
    };
    // Characters, not bytes: "ả" is two bytes.
    const std::string base = "https://ví-dụ.vn/tải/";
    auto url_of = [&](std::size_t chars) {
        std::string url = base;
        const std::size_t base_chars = 21;  // characters of `base`
        url.append(chars - base_chars, 'x');
        return url;
    };
    const std::string url56 = url_of(56);
    const std::string url55 = url_of(55);
    const std::string cut = url_of(52) + "...";
    EXPECT_EQ(render_with_url(url56), render_with_url(cut));
    EXPECT_NE(render_with_url(url55), render_with_url(url_of(52) + "..."));
}
