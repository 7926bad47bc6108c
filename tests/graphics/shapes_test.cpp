/*
 * Tests framebuffer drawing on small RAM framebuffers: plain and rounded fills, rounded outlines,
 * single pixels, whole-buffer fills and nested clip boxes. For rounded shapes, Reference redraws
 * the same shape pixel by pixel with 64-bit coordinates on a second buffer with the same size and
 * background, and the main test compares the two buffers pixel for pixel. The other tests probe
 * chosen pixels, or compare against small pictures written as strings. Colours are compared
 * exactly, so a drawn pixel must hold INK, alpha included, rather than a blend with BG.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "canvas_fixture.h"
#include "graphics/canvas.h"

namespace {

constexpr std::uint32_t BG = 0xFF000000;
constexpr std::uint32_t INK = 0x80123456;  // alpha below 0xFF: shapes must store it unchanged

// Straightforward per-pixel versions of the two shapes, written from their definitions, to check
// the row-wise drawing against on whole buffers.
struct Reference {
    Framebuffer fb;
    // Drops points outside the buffer, so the reference clips the same way the real drawing must.
    void put(std::int64_t x, std::int64_t y) {
        if (x >= 0 && y >= 0 && x < static_cast<std::int64_t>(fb.width) && y < static_cast<std::int64_t>(fb.height)) {
            fb.back[static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x)] = INK;
        }
    }
    // Covers the half-open box x0 <= x < x1, y0 <= y < y1. It draws nothing when x1 <= x0 or y1 <=
    // y0.
    void box(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
        for (auto py = y0; py < y1; ++py)
            for (auto px = x0; px < x1; ++px) put(px, py);
    }
    // Mirrors the offset (dx, dy) out from the four corner centres (x + r, y + r) and (x + w - r -
    // 1, y + h - r - 1). For x 5, w 10 and r 1, those centres are at columns 6 and 13.
    void corners(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, std::int64_t r, std::int64_t dx,
                 std::int64_t dy) {
        put(x + r - dx, y + r - dy);
        put(x + w - r - 1 + dx, y + r - dy);
        put(x + r - dx, y + h - r - 1 + dy);
        put(x + w - r - 1 + dx, y + h - r - 1 + dy);
    }
    void fill(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, std::int64_t r) {
        // The radius is capped at half the shorter side: r 8 on a 20x10 box becomes 5. A radius
        // below 1, whether from zero, negative, or a side shorter than 2, falls back to a plain
        // box.
        r = std::min({r, w / 2, h / 2});
        if (r < 1) return box(x, y, x + w, y + h);
        // A full-height middle band and two side bands between the corners. Each corner is then
        // the quarter disc of offsets with dx² + dy² <= r².
        box(x + r, y, x + w - r, y + h);
        box(x, y + r, x + r, y + h - r);
        box(x + w - r, y + r, x + w, y + h - r);
        for (std::int64_t dy = 0; dy <= r; ++dy)
            for (std::int64_t dx = 0; dx <= r; ++dx)
                if (dx * dx + dy * dy <= r * r) corners(x, y, w, h, r, dx, dy);
    }
    // Ring i lies i pixels inside the edge, and its corner is the band (q - 1)² <= d <= q² with q
    // = r - i. For r 1, ring 0 sets offsets (0,0), (1,0) and (0,1) but not the diagonal (1,1),
    // where d is 2. Rings stop once the width or height is used up: a 3-row box gets rings 0 and
    // 1, since 2 x 2 >= 3. The radius is not capped here.
    void stroke(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, std::int64_t r, std::int64_t t) {
        for (std::int64_t i = 0; i < t; ++i) {
            if (w - 2 * i <= 0 || 2 * i >= h) return;
            box(x + r, y + i, x + w - r, y + i + 1);
            box(x + r, y + h - 1 - i, x + w - r, y + h - i);
            box(x + i, y + r, x + i + 1, y + h - r);
            box(x + w - 1 - i, y + r, x + w - i, y + h - r);
            const std::int64_t q = r - i;
            for (std::int64_t dy = 0; dy <= q; ++dy)
                for (std::int64_t dx = 0; dx <= q; ++dx) {
                    const std::int64_t d = dx * dx + dy * dy;
                    if ((q - 1) * (q - 1) <= d && d <= q * q) corners(x, y, w, h, r, dx, dy);
                }
        }
    }
};

struct ShapeCase {
    std::string name;
    std::int32_t x, y, w, h, r, t;
};

// The cases cover clamped, zero and negative radii and sizes, shapes partly or wholly off the
// buffer, and coordinates near the int32 limits.
const std::vector<ShapeCase> SHAPES = {
    {"home tile", 4, 3, 216, 104, 12, 1},
    {"radius clamped by height", 10, 10, 20, 10, 8, 2},
    {"pill", 30, 40, 120, 30, 16, 2},
    {"odd sides", 7, 9, 33, 17, 6, 2},
    {"zero radius", 5, 5, 40, 20, 0, 1},
    {"negative radius", 5, 5, 40, 20, -3, 1},
    {"radius one", 5, 5, 10, 6, 1, 1},
    {"negative x", -20, 12, 60, 40, 14, 2},
    {"past right and bottom", 220, 100, 60, 50, 8, 2},
    {"past top", 50, -30, 60, 50, 12, 2},
    {"one pixel", 3, 3, 1, 1, 4, 1},
    {"three rows, three rings", 20, 60, 40, 3, 2, 3},
    {"zero width", 5, 5, 0, 20, 4, 1},
    {"negative height", 5, 5, 20, -4, 4, 1},
    {"far outside", -100000, -100000, 50, 50, 8, 2},
    {"huge", -2000000000, -2000000000, 2100000000, 2100000000, 12, 2},
};

TEST(Shapes, RoundedShapesMatchTheirPixelDefinitions) {
    for (const auto& c : SHAPES) {
        SCOPED_TRACE(c.name);
        for (bool stroke : {false, true}) {
            Framebuffer fb = ram_framebuffer(256, 128, BG);
            Reference ref{ram_framebuffer(256, 128, BG)};
            // The huge case skips the reference, whose loops would visit every pixel of a box more
            // than two billion wide.
            const bool huge = c.w > 100000;
            if (stroke) {
                stroke_rounded_rect(fb, c.x, c.y, c.w, c.h, c.r, c.t, INK);
                if (!huge) ref.stroke(c.x, c.y, c.w, c.h, c.r, c.t);
            } else {
                fill_rounded_rect(fb, c.x, c.y, c.w, c.h, c.r, INK);
                if (!huge) ref.fill(c.x, c.y, c.w, c.h, c.r);
            }
            if (huge) {
                // The visible part of a gigantic fill is the whole buffer; its outline lies outside it.
                for (auto p : fb.back) ASSERT_EQ(p, stroke ? BG : INK);
                continue;
            }
            for (std::size_t i = 0; i < fb.back.size(); ++i) {
                ASSERT_EQ(fb.back[i], ref.fb.back[i])
                    << (stroke ? "stroke" : "fill") << " at (" << i % 256 << ", " << i / 256 << ")";
            }
        }
    }
}

TEST(Shapes, KnownCornerPixels) {
    struct Probe {
        std::string what;
        bool stroke;
        std::int32_t x, y, w, h, r, t;
        std::int32_t px, py;
        bool set;
    };
    const std::vector<Probe> probes = {
        {"tile corner stays background", false, 10, 10, 216, 104, 12, 0, 10, 10, false},
        {"tile top edge starts at x + r", false, 10, 10, 216, 104, 12, 0, 22, 10, true},
        {"tile top edge ends at x + w - r - 1", false, 10, 10, 216, 104, 12, 0, 213, 10, true},
        {"tile right of top edge", false, 10, 10, 216, 104, 12, 0, 214, 10, false},
        {"radius 8 on 20x10 acts as 5: full middle row", false, 10, 10, 20, 10, 8, 0, 10, 15, true},
        {"radius 8 on 20x10 acts as 5: corner", false, 10, 10, 20, 10, 8, 0, 14, 10, false},
        {"ring of radius 1 sets its centre", true, 5, 5, 10, 6, 1, 1, 6, 6, true},
        {"ring of radius 1 sets one step left", true, 5, 5, 10, 6, 1, 1, 5, 6, true},
        {"ring of radius 1 sets one step up", true, 5, 5, 10, 6, 1, 1, 6, 5, true},
        {"ring of radius 1 skips the diagonal", true, 5, 5, 10, 6, 1, 1, 5, 5, false},
        {"second ring one pixel inside", true, 5, 5, 40, 20, 4, 2, 20, 6, true},
        {"no third ring", true, 5, 5, 40, 20, 4, 2, 20, 7, false},
        {"second ring of a 3-row box", true, 5, 5, 40, 3, 1, 2, 20, 6, true},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(p.what);
        Framebuffer fb = ram_framebuffer(256, 128, BG);
        if (p.stroke) {
            stroke_rounded_rect(fb, p.x, p.y, p.w, p.h, p.r, p.t, INK);
        } else {
            fill_rounded_rect(fb, p.x, p.y, p.w, p.h, p.r, INK);
        }
        EXPECT_EQ(fb.back[static_cast<std::size_t>(p.py) * 256 + static_cast<std::size_t>(p.px)], p.set ? INK : BG);
    }
}

TEST(Shapes, PlainFillsClipWithoutWrapping) {
    struct Case {
        std::string name;
        std::int32_t x, y, w, h;
        std::vector<std::string> rows;  // expected picture, '#' for ink
    };
    const std::vector<Case> cases = {
        {"negative x", -5, 1, 8, 2, {"......", "###...", "###...", "......"}},
        {"past the right edge", 4, 1, 8, 2, {"......", "....##", "....##", "......"}},
        {"past the bottom", 1, 3, 2, 5, {"......", "......", "......", ".##..."}},
        {"whole buffer and more", -3, -3, 100, 100, {"######", "######", "######", "######"}},
        {"empty width", 1, 1, 0, 3, {"......", "......", "......", "......"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Framebuffer fb = ram_framebuffer(6, 4, BG);
        fill_rect(fb, c.x, c.y, c.w, c.h, INK);
        for (std::size_t y = 0; y < 4; ++y)
            for (std::size_t x = 0; x < 6; ++x) {
                EXPECT_EQ(fb.back[y * 6 + x], c.rows[y][x] == '#' ? INK : BG) << "at (" << x << ", " << y << ")";
            }
    }
}

TEST(Shapes, SinglePixelsAndWholeBuffer) {
    Framebuffer fb = ram_framebuffer(4, 3, BG);
    // All four points lie just outside the 4x3 buffer, so each is dropped.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {4, 0}, {0, -1}, {0, 3}}) set_pixel(fb, x, y, INK);
    for (auto p : fb.back) EXPECT_EQ(p, BG);
    set_pixel(fb, 3, 2, INK);
    // (3, 2) is at index 2 x 4 + 3 = 11.
    EXPECT_EQ(fb.back[11], INK);
    fill_all(fb, Palette::BACKDROP_MENU);
    for (auto p : fb.back) EXPECT_EQ(p, Palette::BACKDROP_MENU);
}

// Runs of every length from 0 to 70 at several starting columns, for a colour stored with wide
// stores and one whose four bytes agree (stored with memset): exactly the run changes.
TEST(Shapes, RunsOfEveryLengthAndOffset) {
    for (const std::uint32_t colour : {INK, 0xFFFFFFFFu, 0x00000000u}) {
        for (std::int32_t x = 0; x < 6; ++x) {
            for (std::int32_t w = 0; w <= 70; ++w) {
                // The background differs from all three colours, so a missing or extra pixel
                // shows.
                Framebuffer fb = ram_framebuffer(80, 3, 0xFF0B0F19);
                fill_rect(fb, x, 1, w, 1, colour);
                for (std::size_t i = 0; i < fb.back.size(); ++i) {
                    const auto px = static_cast<std::int32_t>(i % 80), py = static_cast<std::int32_t>(i / 80);
                    const bool inside = py == 1 && px >= x && px < x + w;
                    ASSERT_EQ(fb.back[i], inside ? colour : 0xFF0B0F19u) << colour << " " << x << " " << w << " at " << px;
                }
            }
        }
    }
}

// The clip box limits every primitive, restores itself, and an empty one hides everything.
TEST(Shapes, ClipBoxLimitsAndRestores) {
    Framebuffer fb = ram_framebuffer(10, 6, BG);
    {
        // The outer clip covers columns 2..7 and rows 1..4. The inner one intersects with it to
        // columns 4..7, so fill_all reaches only those columns, and the pixel at (3, 2) is
        // dropped.
        ClipScope outer(fb, 2, 1, 6, 4);
        {
            ClipScope inner(fb, 4, -10, 100, 100);  // narrows to columns 4..7, rows 1..4
            fill_all(fb, INK);
            set_pixel(fb, 3, 2, INK);
        }
        // With the inner scope closed, the outer clip is back in force, so (2, 1) takes the green
        // pixel.
        set_pixel(fb, 2, 1, 0xFF00FF00);
        {
            HiddenDrawing hidden(fb);
            fill_rounded_rect(fb, 0, 0, 10, 6, 2, 0xFFFF0000);
            stroke_rounded_rect(fb, 0, 0, 10, 6, 2, 2, 0xFFFF0000);
        }
    }
    // After both scopes close, (9, 5), which lay outside the outer clip, can be drawn again,
    // showing the clip was fully restored.
    fill_rect(fb, 9, 5, 1, 1, 0xFF0000FF);
    const std::vector<std::string> want = {"..........", "..g.####..", "....####..", "....####..", "....####..",
                                           ".........b"};
    for (std::size_t y = 0; y < 6; ++y) {
        for (std::size_t x = 0; x < 10; ++x) {
            const char c = want[y][x];
            const std::uint32_t expected = c == '#' ? INK : c == 'g' ? 0xFF00FF00 : c == 'b' ? 0xFF0000FF : BG;
            EXPECT_EQ(fb.back[y * 10 + x], expected) << "at (" << x << ", " << y << ")";
        }
    }
}

}  // namespace
