#include <gtest/gtest.h>

#include "graphics/canvas_fixture.h"
#include "ui/cursor.h"

namespace {
constexpr std::uint32_t OUTLINE = 0xFF080C14;
constexpr std::uint32_t GREY = 0x00646464;         // alpha 0 on purpose: the shadow forces 0xFF
constexpr std::uint32_t GREY_SHADOW = 0xFF3C3C3C;  // 100 x 155 / 255 = 60
}  // namespace

TEST(Cursor, ShadowFallsOneDownRightAndNeverDarkensTheArrow) {
    TestScreen s(64, 64, GREY);
    draw_cursor(s.fb, 20, 20, false);
    const struct {
        std::int32_t dx;
        std::int32_t dy;
        std::uint32_t expected;
    } cells[] = {
        {0, 0, OUTLINE},           // hot spot
        {1, 1, OUTLINE},           // in the shadow of (0, 0) but an arrow cell
        {1, 2, 0xFFFFFFFF},        // fill
        {7, 8, 0xFFFFFFFF},
        {10, 10, GREY_SHADOW},     // below-right of the 'X' at (9, 9)
        {9, 15, GREY_SHADOW},      // below-right of the bottom 'XX'
        {8, 15, GREY_SHADOW},
        {15, 0, GREY},             // transparent
        {0, 15, GREY},
        {-1, -1, GREY},
    };
    for (const auto& c : cells) {
        EXPECT_EQ(s.at(20 + c.dx, 20 + c.dy), c.expected) << c.dx << "," << c.dy;
    }
}

TEST(Cursor, HoverFillIsAccentBlue) {
    TestScreen s(64, 64, GREY);
    draw_cursor(s.fb, 20, 20, true);
    EXPECT_EQ(s.at(21, 22), 0xFF38BDF8u);
    EXPECT_EQ(s.at(20, 20), OUTLINE);
}

TEST(Cursor, CellsOutsideTheFrameAreSkippedWithoutWrapping) {
    TestScreen s(32, 32, GREY);
    draw_cursor(s.fb, 30, 10, false);
    EXPECT_EQ(s.at(30, 12), OUTLINE);       // row 2 "X.X": column 0
    EXPECT_EQ(s.at(31, 12), 0xFFFFFFFFu);   // column 1
    for (std::int32_t y = 10; y < 26; ++y) EXPECT_EQ(s.at(0, y), GREY) << y;  // nothing wrapped

    TestScreen t(32, 32, GREY);
    draw_cursor(t.fb, -1, -1, false);       // only the cells from row 1, column 1 on are inside
    EXPECT_EQ(t.at(0, 0), OUTLINE);         // row 1 "XX", column 1
    EXPECT_EQ(t.at(0, 1), 0xFFFFFFFFu);     // row 2 "X.X", column 1
    EXPECT_EQ(t.at(31, 31), GREY);

    TestScreen u(32, 32, GREY);
    draw_cursor(u.fb, 31, 31, false);
    EXPECT_EQ(u.at(31, 31), OUTLINE);
    EXPECT_EQ(u.at(30, 31), GREY);
}
