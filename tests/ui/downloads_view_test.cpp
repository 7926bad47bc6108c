/*
 * Tests the downloads screen by drawing it on a test canvas and checking the colours at computed
 * pixels. It also tests the status text, its colours and character-based path shortening.
 * DownloadsScreen holds an AppState already set to the downloads screen and wraps drawing and
 * pixel reads. entry builds a DownloadEntry whose destination lies in the downloads folder.
 */
#include "ui/downloads_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/canvas_fixture.h"
#include "graphics/text.h"
#include "main/app_state.h"
#include "ui/downloads_status.h"
#include "ui/shorten_text.h"
#include "web_engine/text/text_utils.h"

namespace {

// Background, row box fill and footer bar colours that the drawing is expected to produce.
constexpr std::uint32_t BG = 0xFF0B0F19;
constexpr std::uint32_t ROW_FILL = 0xFF141F32;
constexpr std::uint32_t BAR = 0xFF0F172A;

// State codes as these tests use them: 0 running, 1 done, 2 failed.
DownloadEntry entry(std::string name, std::uint8_t state) {
    DownloadEntry e;
    e.name = std::move(name);
    e.dest_path = "/mnt/SDCARD/Downloads/" + e.name;
    e.state = state;
    return e;
}

struct DownloadsScreen {
    std::int32_t w, h;
    TestScreen screen;
    AppState app;

    // Cursor mode starts off, so nothing is hovered unless a test turns it on.
    DownloadsScreen(std::int32_t width, std::int32_t height)
        : w(width), h(height), screen(static_cast<std::size_t>(width), static_cast<std::size_t>(height), BG) {
        app.screen = Screen::Downloads;
        app.cursor_mode = false;
    }
    void draw() { draw_downloads(screen.canvas, app, w, h); }
    std::uint32_t at(std::int32_t x, std::int32_t y) const { return screen.at(x, y); }
    // Half-open box x0..<x1, y0..<y1. It is true if any pixel there has colour c, which finds text
    // colours without fixing glyph pixels.
    bool band_has(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1, std::uint32_t c) const {
        for (std::int32_t y = y0; y < y1; ++y)
            for (std::int32_t x = x0; x < x1; ++x)
                if (at(x, y) == c) return true;
        return false;
    }
};

// With no downloads, the explanation text shows and no row box or footer is drawn. The line at y
// 138 spans x 44 to W - 45 inclusive.
TEST(DownloadsViewTest, EmptyListShowsExplanationWithoutFooter) {
    DownloadsScreen d(1024, 720);
    d.draw();
    EXPECT_TRUE(d.band_has(44, 400, 180, 200, 0xFF94A3B8));
    EXPECT_EQ(d.at(46, 177), BG);  // no row box
    EXPECT_EQ(d.at(0, 719), BG);   // no footer
    EXPECT_EQ(d.at(44, 138), 0xFF334155u);
    EXPECT_EQ(d.at(1024 - 45, 138), 0xFF334155u);
    EXPECT_EQ(d.at(1024 - 44, 138), BG);
}

// Rows start at 150 and step by 64 while the top stays within H - 80: eight rows at H = 720,
// newest first, however long the list.
TEST(DownloadsViewTest, RowsNewestFirstWithinTheScreen) {
    struct Case {
        std::int32_t h;
        std::size_t entries;
        std::int32_t rows;
    };
    // At H = 720 the tops allowed are up to 640: row 7 at 598 fits and row 8 at 662 does not,
    // giving eight rows. At 768 the limit is 688, so row 8 at 662 fits and nine rows show. Three
    // entries give three rows.
    for (const Case c : {Case{720, 9, 8}, Case{720, 1000, 8}, Case{768, 1000, 9}, Case{720, 3, 3}}) {
        DownloadsScreen d(1024, c.h);
        for (std::size_t i = 0; i < c.entries; ++i) d.app.downloads.push_back(entry(std::to_string(i), 1));
        d.draw();
        for (std::int32_t r = 0; r < 12; ++r) {
            const std::int32_t y = 150 + 64 * r;
            // The footer bar begins at H - 44, as the checks after the loop require.
            if (y + 5 >= c.h - 44) break;  // under the footer
            EXPECT_EQ(d.at(46, y + 5), r < c.rows ? ROW_FILL : BG) << c.h << " " << c.entries << " row " << r;
            if (y + 27 < c.h - 44) {
                EXPECT_EQ(d.at(44, y + 27), r < c.rows ? 0xFF2A3C56u : BG) << r;
            }
        }
        EXPECT_EQ(d.at(0, c.h - 44), BAR);
        EXPECT_EQ(d.at(1023, c.h - 1), BAR);
        EXPECT_EQ(d.at(0, c.h - 45), BG);
    }

    // Started a (done), b (failed), c (running): listed c, b, a, told apart by their status colours.
    DownloadsScreen d(1024, 720);
    // Newest first puts c (running, blue) in row 0, b (failed, red) in row 1 and a (done, green)
    // in row 2.
    d.app.downloads = {entry("a", 1), entry("b", 2), entry("c", 0)};
    d.draw();
    const std::vector<std::uint32_t> colours = {0xFF38BDF8, 0xFFF87171, 0xFF34D399};
    for (std::int32_t r = 0; r < 3; ++r) {
        const std::int32_t y = 150 + 64 * r;
        // Each row shows its own status colour and neither of the others.
        for (std::uint32_t c : colours)
            EXPECT_EQ(d.band_has(600, 1024 - 60, y + 12, y + 40, c), c == colours[static_cast<std::size_t>(r)])
                << r << " " << std::hex << c;
    }
}

TEST(DownloadsViewTest, StatusTextAndColour) {
    auto make = [](std::uint8_t state, std::uint64_t received, std::uint64_t total, std::uint8_t percent,
                   std::optional<std::string> error) {
        DownloadEntry e = entry("f", state);
        e.received = received;
        e.total = total;
        e.percent = percent;
        e.error = std::move(error);
        return e;
    };
    struct Case {
        DownloadEntry e;
        std::string text;
        std::uint32_t colour;
    };
    // With no total only the received size shows; with a total it shows the percent and
    // received/total. A failure's own error text replaces the plain failure label.
    const std::vector<Case> cases = {
        {make(0, 512, 0, 0, std::nullopt), "Đang tải: " + format_file_size(512), 0xFF38BDF8},
        {make(0, 1 << 20, 4 << 20, 25, std::nullopt),
         "Đang tải: 25% (" + format_file_size(1 << 20) + "/" + format_file_size(4 << 20) + ")", 0xFF38BDF8},
        {make(1, 2048, 2048, 100, std::nullopt), "✓ Hoàn tất (" + format_file_size(2048) + ")", 0xFF34D399},
        {make(2, 10, 0, 0, std::nullopt), "✕ Lỗi tải", 0xFFF87171},
        {make(2, 10, 0, 0, "Quá trình tải thất bại hoặc bị gián đoạn"), "✕ Quá trình tải thất bại hoặc bị gián đoạn",
         0xFFF87171},
    };
    for (const Case& c : cases) {
        const DownloadStatus s = download_status(c.e);
        EXPECT_EQ(s.text, c.text);
        EXPECT_EQ(s.colour, c.colour) << c.text;
    }
}

// The status pill grows to the left from a fixed right edge at W - 60: it covers W - 80 - tw ..< W - 60.
TEST(DownloadsViewTest, StatusPillEdges) {
    struct Case {
        std::int32_t w;
        std::uint8_t state;
        std::uint64_t total;
    };
    for (const Case c : {Case{1024, 0, 0}, Case{1024, 0, 5000}, Case{1280, 1, 0}, Case{1280, 2, 0}}) {
        DownloadsScreen d(c.w, 720);
        DownloadEntry e = entry("f.zip", c.state);
        e.received = 1234;
        e.total = c.total;
        e.percent = 24;
        d.app.downloads = {e};
        d.draw();
        // Measured at the same 13 px size as the pill text. The pill then spans x W - 80 - tw to W
        // - 61 and y 162 to 189, so x 1024 - 80 - tw is the first pill pixel at W = 1024.
        const std::int32_t tw = text_width(d.screen.canvas, download_status(e).text, 13.0f);
        const std::int32_t mid = 150 + 12 + 14;
        EXPECT_EQ(d.at(c.w - 80 - tw - 1, mid), ROW_FILL) << c.w << " " << int(c.state);
        EXPECT_EQ(d.at(c.w - 80 - tw, mid), 0xFF1E293Bu) << c.w << " " << int(c.state);
        EXPECT_EQ(d.at(c.w - 61, mid), 0xFF1E293Bu) << c.w << " " << int(c.state);
        EXPECT_EQ(d.at(c.w - 60, mid), ROW_FILL) << c.w << " " << int(c.state);
        EXPECT_EQ(d.at(c.w - 70, 150 + 11), ROW_FILL) << c.w << " " << int(c.state);  // above the pill
        EXPECT_EQ(d.at(c.w - 70, 150 + 12 + 28), ROW_FILL) << c.w << " " << int(c.state);  // below it
    }
}

TEST(DownloadsViewTest, PathsShortenedByCharacters) {
    struct Case {
        std::string path;
        std::string want;
    };
    std::string accented_50;
    for (int i = 0; i < 50; ++i) accented_50 += "é";
    // Counting is by characters: 50 fit, while 51 become 47 plus "...". Each é is two bytes, so 47
    // of them take 94 bytes. The empty case shows that the output is replaced, not appended to.
    const std::vector<Case> cases = {
        {std::string(50, 'p'), std::string(50, 'p')},
        {std::string(51, 'p'), std::string(47, 'p') + "..."},
        {accented_50, accented_50},
        {accented_50 + "x", accented_50.substr(0, 47 * 2) + "..."},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string out = "previous";
        shorten_chars_into(out, c.path, 50, 47);
        EXPECT_EQ(out, c.want) << c.path;
    }
    // An invalid byte counts as one character, as does the three-byte bullet.
    EXPECT_EQ(char_count("aé•\xFF"), 4u);
}

TEST(DownloadsViewTest, BackButtonHover) {
    struct Case {
        bool cursor_mode;
        float cx, cy;
        bool hovered;
    };
    const std::int32_t w = 1280;
    // At W = 1280 the back button is hit from x W - 184 to W - 44 and at y 80 and 114, but not at
    // W - 43. Without cursor mode nothing is hovered.
    for (const Case c : {Case{true, w - 184.0f, 80.0f, true}, Case{true, w - 44.0f, 114.0f, true},
                         Case{true, w - 43.0f, 100.0f, false}, Case{false, w - 100.0f, 100.0f, false}}) {
        DownloadsScreen d(w, 720);
        d.app.cursor_mode = c.cursor_mode;
        d.app.cursor_x = c.cx;
        d.app.cursor_y = c.cy;
        d.draw();
        EXPECT_EQ(d.app.hovered, c.hovered ? std::optional(hit(HitKind::DownloadsBack)) : std::nullopt) << c.cx;
        EXPECT_EQ(d.at(w - 180, 97), c.hovered ? 0xFF334155u : 0xFF1E293Bu) << c.cx;
    }
}

}  // namespace
