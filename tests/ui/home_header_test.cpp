/*
 * Checks the downloads indicator, the mode toggle, headline shortening, icon disc shading and
 * tools menu labels, some through their helper functions on a bare AppState and some by reading
 * pixels back from a whole frame drawn by FrameScreen. Most tests walk a table of cases and stream
 * each case's name or input into every expectation, so a failure names its row. The pixel checks
 * depend on the tile layout stated in frame_pixels_test.cpp: tile 0 at (187, 118) with its disc
 * centred at (221, 154).
 */
#include <gtest/gtest.h>

#include <string>

#include "frame_fixture.h"
#include "ui/header.h"
#include "ui/home_screen.h"
#include "ui/overlays.h"
#include "base/utf8.h"

namespace {
// Sets only state and percent; the case names read state 0 as running, 1 as finished and 2 as
// failed, with every other field left at its default.
DownloadEntry entry(std::uint8_t state, std::uint8_t percent) {
    DownloadEntry e;
    e.state = state;
    e.percent = percent;
    return e;
}
}  // namespace

TEST(Header, DownloadsIndicatorPicksInstallThenRunningThenFinished) {
    const struct {
        const char* name;
        bool update_running;
        std::vector<DownloadEntry> downloads;
        std::string label;
        std::uint32_t text;
        std::uint32_t outline;
    } cases[] = {
        {"idle", false, {}, "↓ Tệp", 0xFF94A3B8, 0xFF334155},
        {"failed only", false, {entry(2, 0)}, "↓ Tệp", 0xFF94A3B8, 0xFF334155},
        {"running after a finished one", false, {entry(1, 100), entry(0, 42), entry(0, 7)}, "↓ 42%", 0xFF38BDF8,
         0xFF0284C7},
        {"two finished", false, {entry(1, 100), entry(2, 0), entry(1, 100)}, "✓ Tải (2)", 0xFF34D399, 0xFF10B981},
        {"install beats downloads", true, {entry(0, 42)}, "↓ Update: 10%", 0xFF38BDF8, 0xFF0284C7},
    };
    for (const auto& c : cases) {
        AppState app;
        app.update_running = c.update_running;
        // The update percent is set for every case but appears only when update_running is true,
        // as in "↓ Update: 10%", which then wins over any running download.
        app.update_percent = 10;
        // With two running entries the label shows the first one's percent (42, not 7), and a
        // finished entry earlier in the list does not win; failed entries are left out of the
        // "(2)" count.
        app.downloads = c.downloads;
        const IndicatorLook look = downloads_indicator(app);
        EXPECT_EQ(look.label, c.label) << c.name;
        EXPECT_EQ(look.text, c.text) << c.name;
        EXPECT_EQ(look.outline, c.outline) << c.name;
    }
}

TEST(Header, ModeToggleHasAnAccentOutlineOnlyInCursorMode) {
    FrameScreen cursor;
    // (5, 300) is the empty spot on the home screen, so no hovered element adds accent pixels of
    // its own.
    cursor.cursor_at(5, 300);
    cursor.render();
    FrameScreen dpad;
    dpad.app.cursor_mode = false;
    dpad.render();
    // Right of x 1000 only the toggle can put accent on row 13 (its top outline).
    auto accent_on_row13 = [](const FrameScreen& f) {
        int n = 0;
        // Counts accent pixels on row 13 from x 1000 to the right edge of the 1280-wide screen.
        for (std::int32_t x = 1000; x < 1280; ++x) n += f.at(x, 13) == 0xFF38BDF8u;
        return n;
    };
    EXPECT_GT(accent_on_row13(cursor), 0);
    EXPECT_EQ(accent_on_row13(dpad), 0);
}

TEST(Home, HeadlineTitleIsCutToFitBesideItsMeta) {
    TestScreen s(64, 64);
    const std::string title = "Báo Mới & VietNamNet: Tin tức xã hội, kinh tế & nhịp sống thời sự 24h";
    // Width of the whole title at size 14, the size every fit check below measures with.
    const std::int32_t whole = text_width(s.canvas, title, 14.0f);

    // Room equal to the full width keeps the title unchanged; zero or negative room still yields
    // the bare ellipsis, never an empty string.
    EXPECT_EQ(fit_headline(s.canvas, title, whole), title);
    EXPECT_EQ(fit_headline(s.canvas, title, 0), "...");
    EXPECT_EQ(fit_headline(s.canvas, title, -200), "...");

    // One pixel short, half the width and a very narrow 40 each force a cut.
    for (const std::int32_t room : {whole - 1, whole / 2, 40}) {
        const std::string shown = fit_headline(s.canvas, title, room);
        ASSERT_GE(shown.size(), 3u);
        ASSERT_EQ(shown.substr(shown.size() - 3), "...") << room;
        const std::string kept = shown.substr(0, shown.size() - 3);
        EXPECT_EQ(title.compare(0, kept.size(), kept), 0) << room;
        EXPECT_LE(text_width(s.canvas, shown, 14.0f), room) << room;
        // One more character would not have fitted.
        std::size_t next = kept.size();
        // Advances next past one whole UTF-8 character, so the check adds a complete multi-byte
        // character rather than a single byte of one.
        next_code_point(title, next);
        EXPECT_GT(text_width(s.canvas, title.substr(0, next) + "...", 14.0f), room) << room;
    }
}

TEST(Home, IconDiscShadingIsComputedInSinglePrecisionWithoutFusedSteps) {
    // Built-in colour pairs where a fused multiply-add would round the other way, so these pin
    // both the single-precision arithmetic and the truncation of each channel.
    const struct {
        std::uint32_t top;
        std::uint32_t bottom;
        std::int32_t dx;
        std::int32_t dy;
        std::uint32_t expected;
    } cases[] = {
        {0xFF38BDF8, 0xFF0284C7, 0, -16, 0xFF34B9F5},   // red 52.999996, not 53
        {0xFF38BDF8, 0xFF0284C7, 0, -12, 0xFF2EB3EF},   // red 46.999996, not 47
        {0xFF38BDF8, 0xFF0284C7, -15, -6, 0xFF26AAE7},  // red 38, not 37.999996
        {0xFF38BDF8, 0xFF0284C7, -15, 6, 0xFF1497D7},   // red 20, not 19.999998
        {0xFF6366F1, 0xFF4F46E5, -15, -6, 0xFF5C5BED},  // blue 237, not 236.999985
        {0xFF7C3AED, 0xFF6D28D9, -15, -6, 0xFF7734E6},  // green 52, not 51.999996
        {0xFF059669, 0xFF047857, -14, -8, 0xFF048D64},  // blue 100, not 99.999992
    };
    for (const auto& c : cases) {
        FrameScreen frame;
        frame.app.cursor_mode = false;
        // Moving the D-pad selection to tile 3 leaves tile 0 unhighlighted, so only its colour
        // pair decides the disc pixels read below.
        frame.app.selected_tile = 3;
        frame.app.home_links[0].color_top = c.top;
        frame.app.home_links[0].color_bottom = c.bottom;
        frame.render();
        // Tile 0 at (187, 118): disc centre (221, 154). The points avoid the rim highlight and
        // the icon letter.
        EXPECT_EQ(frame.at(221 + c.dx, 154 + c.dy), c.expected) << c.dy;
    }
}

TEST(ToolsMenu, LabelsCarryCountEngineScaleAndServer) {
    AppState app;
    app.downloads.resize(3);
    app.search_engine = 2;
    app.font_scale = 1.25f;
    // The count comes from the three entries resize created, the engine name from search_engine 2
    // and 125% from font_scale 1.25; index 6 is the last item.
    EXPECT_EQ(tools_menu_label(app, 0), "1. Quản lý Tải xuống (3 tệp)");
    EXPECT_EQ(tools_menu_label(app, 1), "2. Máy tìm kiếm: [Wikipedia VN]");
    EXPECT_EQ(tools_menu_label(app, 2), "3. Cỡ chữ đọc báo: [125%] (Nhấn [L1]/[R1] đổi)");
    EXPECT_EQ(tools_menu_label(app, 6), "7. Đóng menu [B]");
}
