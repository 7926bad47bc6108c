#include "graphics/marks.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr char32_t CHECK_MARK = 0x2713;
constexpr char32_t CROSS_MARK = 0x2715;

// Stroke ends in ems: x from the pen, h upward from the baseline. Both marks sit within the
// height of a capital letter and are centred in their advance.
struct Stroke {
    float x0, h0, x1, h1;
};
constexpr std::array<Stroke, 2> CHECK_STROKES = {{{0.09f, 0.35f, 0.27f, 0.13f}, {0.27f, 0.13f, 0.62f, 0.64f}}};
constexpr std::array<Stroke, 2> CROSS_STROKES = {{{0.16f, 0.09f, 0.59f, 0.52f}, {0.16f, 0.52f, 0.59f, 0.09f}}};
constexpr float ADVANCE_EM = 0.75f;
constexpr float HALF_WIDTH_EM = 0.065f;
// Beyond this size a mark is left blank rather than allocating a huge bitmap.
constexpr float LARGEST_PX = 1024.0f;

// Distance from (px, py) to the segment from (ax, ay) to (bx, by).
float segment_distance(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float length2 = dx * dx + dy * dy;
    float t = length2 > 0.0f ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = px - (ax + t * dx), ey = py - (ay + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

bool is_drawn_mark(char32_t code) { return code == CHECK_MARK || code == CROSS_MARK; }

int drawn_mark_advance_units(int units_per_em) {
    return static_cast<int>(static_cast<float>(units_per_em) * ADVANCE_EM);
}

GlyphBitmap draw_mark_glyph(char32_t code, float px, float ascent, std::int32_t advance) {
    GlyphBitmap glyph;
    glyph.advance = advance;
    if (!(px > 0.0f) || px > LARGEST_PX) return glyph;
    const auto& strokes = code == CHECK_MARK ? CHECK_STROKES : CROSS_STROKES;
    // Stroke ends in pixels relative to the pen and the line's top.
    std::array<Stroke, 2> ends{};
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        const Stroke& s = strokes[i];
        ends[i] = {s.x0 * px, ascent - s.h0 * px, s.x1 * px, ascent - s.h1 * px};
        left = std::min({left, ends[i].x0, ends[i].x1});
        right = std::max({right, ends[i].x0, ends[i].x1});
        top = std::min({top, ends[i].h0, ends[i].h1});
        bottom = std::max({bottom, ends[i].h0, ends[i].h1});
    }
    const float half = HALF_WIDTH_EM * px;
    const auto x0 = static_cast<std::int32_t>(std::floor(left - half - 1.0f));
    const auto y0 = static_cast<std::int32_t>(std::floor(top - half - 1.0f));
    const auto x1 = static_cast<std::int32_t>(std::ceil(right + half + 1.0f));
    const auto y1 = static_cast<std::int32_t>(std::ceil(bottom + half + 1.0f));
    glyph.xmin = x0;
    glyph.y_offset = y0;
    glyph.width = static_cast<std::uint32_t>(x1 - x0);
    glyph.height = static_cast<std::uint32_t>(y1 - y0);
    glyph.coverage.assign(static_cast<std::size_t>(glyph.width) * glyph.height, 0);
    // Coverage falls off over one pixel across the stroke's edge, which smooths it like the
    // font's own glyphs.
    for (std::uint32_t r = 0; r < glyph.height; ++r) {
        const float cy = static_cast<float>(y0) + static_cast<float>(r) + 0.5f;
        for (std::uint32_t k = 0; k < glyph.width; ++k) {
            const float cx = static_cast<float>(x0) + static_cast<float>(k) + 0.5f;
            float distance = 1e9f;
            for (const Stroke& e : ends) distance = std::min(distance, segment_distance(cx, cy, e.x0, e.h0, e.x1, e.h1));
            const float cover = std::clamp(half + 0.5f - distance, 0.0f, 1.0f);
            glyph.coverage[r * glyph.width + k] = static_cast<std::uint8_t>(std::lround(cover * 255.0f));
        }
    }
    return glyph;
}
