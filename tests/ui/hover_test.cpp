/*
 * Checks which element a rendered frame records in AppState::hovered for a given cursor position
 * on a 1280 x 720 screen. Each case places the cursor, runs its setup function to switch mode,
 * open the menu, dialogs or a page, then renders. hovered is seeded with a stale link first, so
 * cases expecting nothing prove that render clears it. The table covers inclusive edges,
 * truncation of fractional positions, and which of two overlapping elements wins by drawing order
 * and layer.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "frame_fixture.h"

namespace {

// A download request with two folder choices, used by the setups that open the download dialog.
DownloadRequest sample_request() {
    return {"https://example.com/game.gba", "game.gba", "./Roms/game.gba", "Trò chơi (ROM Handheld)",
            {"./Roms", "./Downloads"}, 0};
}

UpdateInfo sample_update() {
    return {"nimbra", "Nimbra", "1.3.0", "1.8 MB", "https://example.com/pkg.zip", "Notes", true};
}

struct HoverCase {
    const char* name;
    float x;
    float y;
    std::function<void(AppState&)> setup;
    // nullopt means the cursor points at nothing.
    std::optional<HitTarget> expected;
};

void nothing(AppState&) {}
// Setups run after cursor_at, so turning cursor mode off here overrides it while the cursor
// position stays.
void dpad(AppState& app) { app.cursor_mode = false; }
void menu(AppState& app) { app.menu_open = true; }
// The update dialog is drawn over the download dialog, yet the download dialog's start button
// still hovers where no update button covers it.
void both_dialogs(AppState& app) {
    app.download_request = sample_request();
    app.update_info = sample_update();
}
void menu_and_download(AppState& app) {
    app.menu_open = true;
    app.download_request = sample_request();
}

// A page whose only line is a link row at screen rows 310..346, under an open download dialog
// whose panel spans x 320..960.
void link_under_dialog(AppState& app) {
    Page page;
    page.url = "https://example.com";
    DisplayLine line;
    line.text = "Đọc tiếp";
    line.link = "https://example.com/next";
    line.is_link = true;
    line.kind = 4;
    // Content starts at screen row 110, so y 200 with height 36 puts the link at rows 310..346.
    line.y = 200;
    line.height = 36;
    line.font_size = 15.0f;
    page.lines.push_back(line);
    app.page = page;
    app.screen = Screen::Page;
    app.download_request = sample_request();
}
void downloads_screen_with_menu(AppState& app) {
    app.screen = Screen::Downloads;
    app.menu_open = true;
}

}  // namespace

// On a 1280 x 720 screen: tiles start at x 187 (230 apart) and y 118 (114 apart), headline rows
// at y 492 (48 apart), the URL box spans 110..790, the search button starts at 805, the tools
// menu items at (440, 235 + 42 i), the download dialog's buttons at y 465 and the update
// dialog's at y 475.
TEST(Hover, FollowsEdgesTruncationDrawingOrderAndLayers) {
    // Tile 0 spans x 187..403 and y 118..222 with both far edges included, so 404 misses and
    // 403.99 truncates to 403; headline 0 ends at row 534, row 535 falls between headlines, and
    // row 540 starts headline 1 (492 + 48).
    const std::vector<HoverCase> cases = {
        {"tile interior", 200, 130, nothing, hit_index(HitKind::HomeTile, 0)},
        {"tile top-left corner", 187, 118, nothing, hit_index(HitKind::HomeTile, 0)},
        {"tile right and bottom edges included", 403, 222, nothing, hit_index(HitKind::HomeTile, 0)},
        {"fraction dropped", 403.99f, 222.99f, nothing, hit_index(HitKind::HomeTile, 0)},
        {"one past the right edge", 404, 222, nothing, std::nullopt},
        {"last tile", 887, 356, nothing, hit_index(HitKind::HomeTile, 11)},
        {"headline bottom edge", 500, 534, nothing, hit_index(HitKind::NewsRow, 0)},
        {"between headlines", 500, 535, nothing, std::nullopt},
        {"second headline", 500, 540, nothing, hit_index(HitKind::NewsRow, 1)},
        {"url box right edge", 790, 46, nothing, hit(HitKind::UrlBar)},
        {"past the url box", 791, 30, nothing, std::nullopt},
        {"search button top edge", 805, 13, nothing, hit(HitKind::SearchButton)},
        {"search button bottom edge", 805.9f, 43.9f, nothing, hit(HitKind::SearchButton)},
        {"below the buttons", 805, 44, nothing, std::nullopt},
        {"d-pad mode never hovers", 200, 130, dpad, std::nullopt},
        {"menu item over a tile: menu wins", 450, 240, menu, hit_index(HitKind::MenuItem, 0)},
        {"last menu item", 450, 497, menu, hit_index(HitKind::MenuItem, 6)},
        {"tile under the menu layer stays", 200, 130, menu, hit_index(HitKind::HomeTile, 0)},
        {"hidden download button under the update layer", 350, 470, both_dialogs, hit(HitKind::DownloadStart)},
        {"update button drawn last wins", 350, 480, both_dialogs, hit(HitKind::UpdateInstall)},
        {"dialog button over a menu item", 830, 470, menu_and_download, hit(HitKind::DownloadCancel)},
        {"update close button", 830, 480, both_dialogs, hit(HitKind::UpdateClose)},
        {"page link beside an open dialog", 100, 320, link_under_dialog, hit_link("https://example.com/next")},
        {"downloads back button under the menu", 1100, 90, downloads_screen_with_menu, hit(HitKind::DownloadsBack)},
    };
    for (const HoverCase& c : cases) {
        FrameScreen frame;
        frame.cursor_at(c.x, c.y);
        c.setup(frame.app);
        // A value no case expects, so a render that left hovered untouched would fail every case.
        frame.app.hovered = hit_link("stale value from the previous frame");
        frame.render();
        EXPECT_EQ(frame.app.hovered, c.expected) << c.name;
    }
}
