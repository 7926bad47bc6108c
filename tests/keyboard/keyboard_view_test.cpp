/*
 * Draws the keyboard onto test screens of both console sizes and checks chosen pixels: the dimmed
 * backdrop, a centred 860-pixel panel with a two-ring outline, the input box, five rows of keys
 * with gaps, the highlight on the selected key, placeholder versus typed text colours, and the
 * clipping of long text to its end. Every position is derived from the panel's left edge px = (w -
 * 860) / 2, which is 82 at 1024 wide and 210 at 1280 wide.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "graphics/canvas_fixture.h"
#include "graphics/text.h"
#include "keyboard/keyboard.h"

namespace {

// Scans the half-open rectangle from (x0, y0) up to but not including (x1, y1) and stops at the
// first match; an empty rectangle gives false.
bool has_pixel(const TestScreen& s, std::int32_t x0, std::int32_t y0, std::int32_t x1,
               std::int32_t y1, std::uint32_t colour) {
    for (std::int32_t y = y0; y < y1; ++y)
        for (std::int32_t x = x0; x < x1; ++x)
            if (s.at(x, y) == colour) return true;
    return false;
}

// Keys sit in five rows below the input box; widths follow from the panel width (860 on both
// console screens).
TEST(KeyboardViewTest, KeysPanelAndLayer) {
    struct Case {
        std::int32_t w, h;
    };
    for (const Case c : {Case{1024, 768}, Case{1280, 720}}) {
        TestScreen s(static_cast<std::size_t>(c.w), static_cast<std::size_t>(c.h));
        Keyboard kb;  // "q" selected
        draw_keyboard(s.canvas, kb, c.w, c.h);
        const std::int32_t px = (c.w - 860) / 2;

        // Outside the panel every pixel keeps the translucent backdrop colour, including the
        // column just left of the panel.
        EXPECT_EQ(s.at(0, 0), 0xD0080C14u);
        EXPECT_EQ(s.at(c.w - 1, c.h - 1), 0xD0080C14u);
        EXPECT_EQ(s.at(px - 1, c.h - 200), 0xD0080C14u);
        EXPECT_EQ(s.at(px, c.h - 200), 0xFF1E293Bu);  // panel outline, two rings
        EXPECT_EQ(s.at(px + 1, c.h - 200), 0xFF1E293Bu);
        EXPECT_EQ(s.at(px + 2, c.h - 200), 0xFF111827u);
        EXPECT_EQ(s.at(px + 16, c.h - 360), 0xFF38BDF8u);  // input box outline
        EXPECT_EQ(s.at(px + 17, c.h - 360), 0xFF1F2937u);

        // Keys are spaced with an 8-pixel gap, so rows 0 and 4 both fill 828 pixels (11 * 68 + 10
        // * 8 and 4 * 201 + 3 * 8), which is the panel width less 16 pixels of margin on each
        // side.
        const std::vector<std::int32_t> widths = {68, 75, 75, 75, 201};
        for (std::int32_t r = 0; r < 5; ++r) {
            // Rows start 324 pixels above the bottom and are 52 pixels apart; row 21 of a key is
            // inside it, and row 42 already shows the panel colour below it.
            const std::int32_t ky = c.h - 324 + 52 * r;
            const std::int32_t kw = widths[static_cast<std::size_t>(r)];
            const std::int32_t n = r == 0 ? 11 : r == 4 ? 4 : 10;
            for (std::int32_t k = 0; k < n; ++k) {
                const std::int32_t kx = px + 16 + k * (kw + 8);
                std::uint32_t fill = 0xFF151D30;
                // Unselected keys use 0xFF151D30, the selected "q" uses the accent colour, and
                // SEARCH keeps its own darker blue while it is not selected.
                if (r == 1 && k == 0) fill = 0xFF38BDF8;
                if (r == 4 && k == 3) fill = 0xFF0369A1;
                EXPECT_EQ(s.at(kx + 3, ky + 21), fill) << r << "," << k;
                EXPECT_EQ(s.at(kx + kw - 4, ky + 21), fill) << r << "," << k;
                // Column kx + kw is the first column of the gap, which shows the panel fill.
                EXPECT_EQ(s.at(kx + kw, ky + 21), 0xFF111827u) << r << "," << k;  // gap
                EXPECT_EQ(s.at(kx + 3, ky + 42), 0xFF111827u) << r << "," << k;   // below
            }
        }
        // The selected key has a white outline, two pixels thick.
        const std::int32_t qx = px + 16, qy = c.h - 324 + 52;
        // The two-pixel white outline covers the key's leftmost columns and its top row.
        EXPECT_EQ(s.at(qx, qy + 21), 0xFFFFFFFFu);
        EXPECT_EQ(s.at(qx + 1, qy + 21), 0xFFFFFFFFu);
        EXPECT_EQ(s.at(qx + 20, qy), 0xFFFFFFFFu);
    }
}

// Without typed text, the strip from h - 370 to h - 346 across the box holds only placeholder
// slate and no bright text; once text is typed, the reverse holds.
TEST(KeyboardViewTest, PlaceholderDimAndTypedTextBright) {
    const std::int32_t w = 1024, h = 768;
    const std::int32_t px = (w - 860) / 2;
    for (bool typed : {false, true}) {
        TestScreen s(w, h);
        Keyboard kb;
        if (typed) kb.text = "linux";
        draw_keyboard(s.canvas, kb, w, h);
        const std::int32_t x0 = px + 28, y0 = h - 370, x1 = px + 400, y1 = h - 346;
        EXPECT_EQ(has_pixel(s, x0, y0, x1, y1, 0xFF94A3B8), !typed);
        EXPECT_EQ(has_pixel(s, x0, y0, x1, y1, 0xFFF1F5F9), typed);
    }
}

TEST(KeyboardViewTest, SelectionMovesTheHighlight) {
    const std::int32_t w = 1024, h = 768;
    const std::int32_t px = (w - 860) / 2;
    TestScreen s(w, h);
    Keyboard kb;
    kb.row = 4;
    kb.col = 3;  // SEARCH selected: accent instead of its own blue
    draw_keyboard(s.canvas, kb, w, h);
    const std::int32_t ky = h - 324 + 52 * 4;
    // 209 is row 4's key pitch (201 + 8); at 1024 wide this samples x = 82 + 16 + 627 + 3 = 728.
    EXPECT_EQ(s.at(px + 16 + 3 * 209 + 3, ky + 21), 0xFF38BDF8u);
    EXPECT_EQ(s.at(px + 16 + 3, h - 324 + 52 + 21), 0xFF151D30u);  // "q" no longer selected
}

// A 200-character text leaves every pixel outside the input box as a one-letter text does, and
// shows its end: the last word appears exactly as drawn on its own, flush with the box's right
// margin.
TEST(KeyboardViewTest, LongTextShowsItsEndInsideTheBox) {
    // 192 'w' characters plus " END.com" make 200 characters, far wider than the box.
    const std::string text = std::string(192, 'w') + " END.com";
    for (const auto& [w, h] : {std::pair{1024, 768}, std::pair{1280, 720}}) {
        const std::int32_t px = (w - 860) / 2;
        // The input box starts 16 pixels inside the panel and 384 above the bottom, and it is 828
        // pixels wide and 46 high.
        const std::int32_t bx = px + 16, by = h - 384, bw = 860 - 32, bh = 46;
        TestScreen shortened(w, h), long_text(w, h);
        Keyboard kb;
        kb.text = "a";
        draw_keyboard(shortened.canvas, kb, w, h);
        kb.text = text;
        draw_keyboard(long_text.canvas, kb, w, h);
        for (std::int32_t y = 0; y < h; ++y) {
            for (std::int32_t x = 0; x < w; ++x) {
                // Only the box interior may differ between the long and the one-letter text.
                if (x >= bx && x < bx + bw && y >= by && y < by + bh) continue;
                ASSERT_EQ(long_text.at(x, y), shortened.at(x, y)) << w << " at " << x << "," << y;
            }
        }
        // The box's outline is intact where the text runs across it.
        for (std::int32_t y = by + 10; y < by + bh - 10; ++y) {
            // Text that runs into the box edges must not overwrite the accent outline on either
            // side.
            EXPECT_EQ(long_text.at(bx, y), 0xFF38BDF8u) << y;
            EXPECT_EQ(long_text.at(bx + bw - 1, y), 0xFF38BDF8u) << y;
        }

        // The reference draws "END.com" by itself on the box fill colour, right-aligned 12 pixels
        // inside the box, so at 1024 wide its right edge is 98 + 828 - 12 = 914.
        TestScreen word(w, h, 0xFF1F2937);
        const std::int32_t right = bx + bw - 12;
        const std::int32_t ww = text_width(word.canvas, "END.com", 18.0f);
        draw_text(word.canvas, "END.com", right - ww, h - 370, 0xFFF1F5F9, 18.0f);
        int ink = 0;
        // Rows two pixels inside the box avoid its outline; the ink count keeps the comparison
        // from passing on two blank areas.
        for (std::int32_t y = by + 2; y < by + bh - 2; ++y) {
            for (std::int32_t x = right - ww; x < right; ++x) {
                ASSERT_EQ(long_text.at(x, y), word.at(x, y)) << w << " at " << x << "," << y;
                ink += word.at(x, y) != 0xFF1F2937u;
            }
        }
        EXPECT_GT(ink, 50);
    }
}

}  // namespace
