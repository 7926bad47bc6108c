#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "canvas_fixture.h"
#include "graphics/text.h"
#include "base/utf8.h"

namespace {

constexpr std::uint32_t BLACK = 0xFF000000;

// Advance of one character in whole pixels, asked of the rasteriser directly.
int truncated_advance(char32_t c, float px) {
    int advance = 0;
    stbtt_GetCodepointHMetrics(&test_font().info, static_cast<int>(c), &advance, nullptr);
    return static_cast<int>(static_cast<float>(advance) * (px / 2048.0f));
}

// A glyph with hand-made coverage, planted in the cache under (code, size key).
void plant_glyph(Canvas& canvas, char32_t code, float px, GlyphBitmap glyph) {
    canvas.glyph_cache[GlyphKey{static_cast<std::uint32_t>(code), glyph_size_key(px)}] = std::move(glyph);
}

TEST(Text, SizeKeyIsTenthsTruncated) {
    const std::vector<std::pair<float, std::uint32_t>> cases = {
        {13.0f, 130}, {13.05f, 130}, {13.1f, 131}, {15.99f, 159}, {0.0f, 0}, {-4.0f, 0}, {NAN, 0}, {22.0f, 220},
    };
    for (auto [px, key] : cases) EXPECT_EQ(glyph_size_key(px), key) << px;
}

TEST(Text, WidthSumsEachCharactersTruncatedAdvance) {
    TestScreen screen(8, 8);
    EXPECT_EQ(text_width(screen.canvas, "", 16.0f), 0);
    // Find a character and size whose advance has a fraction of at least one half, so that the
    // truncated sum and the sum truncated differ.
    bool found = false;
    for (char32_t c : {U'a', U'e', U'n', U'x', U'W', U'ă'}) {
        for (float px = 11.0f; px <= 24.0f && !found; px += 1.0f) {
            int units = 0;
            stbtt_GetCodepointHMetrics(&test_font().info, static_cast<int>(c), &units, nullptr);
            const float exact = static_cast<float>(units) * (px / 2048.0f);
            if (exact - std::floor(exact) < 0.5f) continue;
            found = true;
            std::string two;
            append_utf8(two, c);
            append_utf8(two, c);
            EXPECT_EQ(text_width(screen.canvas, two, px), 2 * truncated_advance(c, px));
            EXPECT_NE(text_width(screen.canvas, two, px), static_cast<int>(2 * exact));
        }
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(text_width(screen.canvas, "Hà Nội", 16.0f),
              truncated_advance('H', 16) + truncated_advance(U'à', 16) + truncated_advance(' ', 16) +
                  truncated_advance('N', 16) + truncated_advance(U'ộ', 16) + truncated_advance('i', 16));
    EXPECT_TRUE(screen.canvas.glyph_cache.empty());
}

TEST(Text, BlendsCoverageIntoTheBackBuffer) {
    struct Case {
        std::string name;
        std::uint32_t background, color;
        std::uint8_t coverage;
        std::uint32_t expected;
    };
    const std::vector<Case> cases = {
        {"white over black, half", BLACK, 0xFFFFFFFF, 128, 0xFF808080},
        {"full coverage", BLACK, 0xFFFFFFFF, 255, 0xFFFFFFFF},
        {"no coverage", 0x11223344, 0xFFFFFFFF, 0, 0x11223344},
        {"alpha of the colour is ignored", 0xFFFFFFFF, 0x80000000, 255, 0xFF000000},
        {"integer division rounds down", 0xFF202020, 0xFF101010, 100, 0xFF191919},
        {"faintest coverage", BLACK, 0xFFFFFFFF, 1, 0xFF010101},
        {"background alpha replaced", 0x00FF0000, 0xFF0000FF, 51, 0xFFCC0033},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestScreen screen(4, 4, c.background);
        plant_glyph(screen.canvas, 'A', 13.0f, GlyphBitmap{{c.coverage}, 1, 1, 0, 0, 1});
        draw_text(screen.canvas, "A", 1, 2, c.color, 13.0f);
        EXPECT_EQ(screen.at(1, 2), c.expected);
        EXPECT_EQ(screen.at(0, 2), c.background);
        EXPECT_EQ(screen.at(2, 2), c.background);
    }
}

// The blend is exact for every coverage and foreground value, in each channel.
TEST(Text, BlendMatchesItsFormulaEverywhere) {
    auto reference = [](std::uint32_t bg, std::uint32_t fg, std::uint32_t a) {
        std::uint32_t out = 0xFF000000u;
        for (int shift : {16, 8, 0}) {
            out |= ((((fg >> shift) & 0xFF) * a + ((bg >> shift) & 0xFF) * (255 - a)) / 255) << shift;
        }
        return out;
    };
    for (std::uint32_t a = 0; a < 256; ++a) {
        for (std::uint32_t f = 0; f < 256; ++f) {
            for (std::uint32_t b = 0; b < 256; b += 5) {
                const std::uint32_t fg = 0x7F000000u | (f << 16) | ((255 - f) << 8) | (f ^ 0x5A);
                const std::uint32_t bg = 0x12000000u | ((b ^ 0xA5) << 16) | (b << 8) | (255 - b);
                ASSERT_EQ(blend_pixel(bg, fg, a), reference(bg, fg, a)) << a << " " << f << " " << b;
            }
        }
    }
}

TEST(Text, GlyphsArePlacedByOffsetsAndAdvances) {
    TestScreen screen(12, 8);
    // Two-pixel glyph starting one column left of the pen and two rows below the line top.
    plant_glyph(screen.canvas, 'a', 16.0f, GlyphBitmap{{255, 255}, 2, 1, -1, 2, 5});
    draw_text(screen.canvas, "aa", 3, 1, 0xFF00FF00, 16.0f);
    std::vector<std::pair<int, int>> inked;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x)
            if (screen.at(x, y) != BLACK) inked.emplace_back(x, y);
    EXPECT_EQ(inked, (std::vector<std::pair<int, int>>{{2, 3}, {3, 3}, {7, 3}, {8, 3}}));
}

TEST(Text, GlyphsAreRasterisedOncePerCharacterAndTenthOfASize) {
    TestScreen screen(200, 40);
    draw_text(screen.canvas, "Hello", 0, 0, 0xFFFFFFFF, 13.0f);
    EXPECT_EQ(screen.canvas.glyph_cache.size(), 4u);  // H, e, l, o
    // Replace the cached glyphs with single dots: a later draw at the same size key must use them.
    for (char32_t c : {U'H', U'e', U'l', U'o'}) plant_glyph(screen.canvas, c, 13.0f, GlyphBitmap{{255}, 1, 1, 0, 0, 3});
    fill_all(screen.fb, BLACK);
    draw_text(screen.canvas, "Hello", 10, 5, 0xFFFFFFFF, 13.05f);
    EXPECT_EQ(screen.canvas.glyph_cache.size(), 4u);
    int inked = 0;
    for (auto p : screen.fb.back) inked += p != BLACK;
    EXPECT_EQ(inked, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(screen.at(10 + 3 * i, 5), 0xFFFFFFFFu);
    draw_text(screen.canvas, "Hello", 0, 0, 0xFFFFFFFF, 13.1f);
    EXPECT_EQ(screen.canvas.glyph_cache.size(), 8u);
}

TEST(Text, BaselineSitsAtTheFontAscent) {
    // 'H' has a flat top at cap height and sits on the baseline, so its ink spans exactly from
    // the line top + ascent - cap height to the baseline.
    for (float px : {11.0f, 16.0f, 22.0f, 40.0f}) {
        SCOPED_TRACE(px);
        TestScreen screen(100, 80);
        draw_text(screen.canvas, "H", 10, 20, 0xFFFFFFFF, px);
        int first = -1, last = -1;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x)
                if (screen.at(x, y) != BLACK) {
                    if (first < 0) first = y;
                    last = y;
                }
        const float baseline = 20.0f + 0.9052734375f * px;
        EXPECT_NEAR(static_cast<float>(last) + 1.0f, baseline, 1.0f);
        const GlyphBitmap& h = screen.canvas.glyph_cache.at(GlyphKey{'H', glyph_size_key(px)});
        EXPECT_EQ(first, 20 + h.y_offset);
        EXPECT_EQ(h.advance, truncated_advance('H', px));
    }
}

TEST(Text, GlyphRecordTakesTheRasterisersBoxBelowTheAscent) {
    // y_offset = round(ascent - (ymin + height)) with the hhea ascent (0.9052734375 px here) and
    // halves away from zero: at 11 px the ascent is 9.958, so flooring or ignoring the fraction
    // would put every glyph a row too high.
    for (float px : {11.0f, 13.0f, 15.0f, 16.0f, 22.5f}) {
        for (char32_t c : {U'H', U'g', U'É', U'.', U'ộ'}) {
            SCOPED_TRACE(::testing::Message() << px << " U+" << std::hex << static_cast<int>(c));
            TestScreen screen(80, 60);
            std::string text;
            append_utf8(text, c);
            draw_text(screen.canvas, text, 10, 10, 0xFFFFFFFF, px);
            const GlyphBitmap& glyph = screen.canvas.glyph_cache.at(GlyphKey{static_cast<std::uint32_t>(c), glyph_size_key(px)});
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            const float scale = px / 2048.0f;
            stbtt_GetCodepointBitmapBox(&test_font().info, static_cast<int>(c), scale, scale, &x0, &y0, &x1, &y1);
            const int ymin = -y1;  // baseline up to the bottom row
            const int height = y1 - y0;
            const float ascent = 1854.0f * scale;
            EXPECT_EQ(glyph.y_offset, static_cast<int>(std::round(ascent - (static_cast<float>(ymin) + static_cast<float>(height)))));
            EXPECT_EQ(glyph.xmin, x0);
            EXPECT_EQ(glyph.width, static_cast<std::uint32_t>(x1 - x0));
            EXPECT_EQ(glyph.height, static_cast<std::uint32_t>(height));
            EXPECT_EQ(glyph.advance, truncated_advance(c, px));
        }
    }
}

TEST(Text, ClippedPixelByPixelNeverWrapped) {
    // The same text drawn on a wide buffer and on a narrow one shifted left: the narrow one must
    // show exactly the matching window of the wide one.
    struct Case {
        std::string name;
        std::int32_t shift_x, shift_y;
    };
    const std::vector<Case> cases = {{"starts left of column 0", 48, 0},
                                     {"runs past the right edge", 0, 0},
                                     {"runs past the bottom", 20, 14},
                                     {"starts above row 0", 20, -12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestScreen wide(300, 60);
        draw_text(wide.canvas, "Đà Nẵng WW", 40, 10, 0xFF38BDF8, 22.0f);
        TestScreen narrow(60, 20);
        draw_text(narrow.canvas, "Đà Nẵng WW", 40 - c.shift_x, 10 - c.shift_y, 0xFF38BDF8, 22.0f);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 60; ++x) {
                const int wx = x + c.shift_x, wy = y + c.shift_y;
                const bool inside = wx >= 0 && wx < 300 && wy >= 0 && wy < 60;
                ASSERT_EQ(narrow.at(x, y), inside ? wide.at(wx, wy) : BLACK) << x << "," << y;
            }
    }
}

TEST(Text, NothingDrawnOrAdvancedAtSizeZero) {
    for (float px : {0.0f, -3.0f}) {
        TestScreen screen(40, 20);
        draw_text(screen.canvas, "AB", 5, 5, 0xFFFFFFFF, px);
        for (auto p : screen.fb.back) EXPECT_EQ(p, BLACK);
        for (const auto& [key, glyph] : screen.canvas.glyph_cache) {
            EXPECT_EQ(glyph.advance, 0);
            EXPECT_TRUE(glyph.coverage.empty());
        }
        EXPECT_EQ(screen.canvas.glyph_cache.size(), 2u);
    }
    TestScreen screen(40, 20);
    draw_text(screen.canvas, "", 5, 5, 0xFFFFFFFF, 16.0f);
    EXPECT_TRUE(screen.canvas.glyph_cache.empty());
}

TEST(Text, UnmappedCharactersUseGlyphZero) {
    TestScreen a(60, 30), b(60, 30);
    // Two private-use characters the font does not map, and an invalid byte (read as U+FFFD,
    // which the font does map, so it is not compared here).
    draw_text(a.canvas, "\uE000", 5, 5, 0xFFFFFFFF, 20.0f);
    draw_text(b.canvas, "\uE123", 5, 5, 0xFFFFFFFF, 20.0f);
    EXPECT_EQ(a.fb.back, b.fb.back);
    int inked = 0;
    for (auto p : a.fb.back) inked += p != BLACK;
    EXPECT_GT(inked, 0);
    int glyph0_units = 0;
    stbtt_GetGlyphHMetrics(&test_font().info, 0, &glyph0_units, nullptr);
    EXPECT_EQ(text_width(a.canvas, "\uE000\uE123", 20.0f), 2 * static_cast<int>(glyph0_units * (20.0f / 2048.0f)));
    EXPECT_EQ(a.canvas.glyph_cache.at(GlyphKey{0xE000, 200}).advance, static_cast<int>(glyph0_units * (20.0f / 2048.0f)));
}

// The font has no check or cross mark; both are drawn as marks of the text's size and colour,
// unlike each other and unlike the missing-glyph box, with an advance of three quarters of the
// size. Any other unmapped character (the heavy check U+2714 here) keeps the box.
TEST(Text, CheckAndCrossAreDrawnAsMarks) {
    const std::uint32_t colour = 0xFF34D399;
    for (float px : {12.0f, 13.0f, 15.0f, 22.0f}) {
        SCOPED_TRACE(px);
        auto drawn = [&](const char* text) {
            TestScreen screen(60, 40);
            draw_text(screen.canvas, text, 10, 5, colour, px);
            return screen.fb.back;
        };
        const auto check = drawn("✓"), cross = drawn("✕"), heavy = drawn("✔"), missing = drawn("\uE000");
        EXPECT_NE(check, cross);
        EXPECT_NE(check, missing);
        EXPECT_NE(cross, missing);
        EXPECT_EQ(heavy, missing);

        const auto advance = static_cast<std::int32_t>(1536.0f * (px / 2048.0f));
        TestScreen screen(8, 8);
        EXPECT_EQ(text_width(screen.canvas, "✓", px), advance);
        EXPECT_EQ(text_width(screen.canvas, "✕ a", px), advance + truncated_advance(' ', px) + truncated_advance('a', px));
        for (const auto* pixels : {&check, &cross}) {
            // Solid ink in the text colour, blended edges, all within the pen advance and
            // between the line top and the baseline.
            int solid = 0, edge = 0;
            for (int y = 0; y < 40; ++y) {
                for (int x = 0; x < 60; ++x) {
                    const std::uint32_t p = (*pixels)[static_cast<std::size_t>(y * 60 + x)];
                    if (p == BLACK) continue;
                    solid += p == colour;
                    edge += p != colour;
                    EXPECT_GE(x, 10);
                    EXPECT_LT(x, 10 + advance);
                    EXPECT_GE(y, 5);
                    EXPECT_LE(static_cast<float>(y), 5.0f + 0.9052734375f * px);
                }
            }
            EXPECT_GT(solid, 0);
            EXPECT_GT(edge, 0);
        }
    }
}

}  // namespace
