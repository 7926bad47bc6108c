#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "graphics/canvas.h"

namespace {
using i64 = std::int64_t;

// Four pixels in one store. GCC does not vectorise a plain fill loop at -O2, which left every
// fill at a quarter of memory speed or less; with whole 16-byte stores it runs like memset.
using PixelQuad = std::uint32_t __attribute__((vector_size(16)));

void fill_pixels(std::uint32_t* p, std::size_t n, std::uint32_t color) {
    const std::uint32_t low = color & 0xFF;
    if (n >= 64 && color == low * 0x01010101u) {
        std::memset(p, static_cast<int>(low), n * sizeof(std::uint32_t));
        return;
    }
    const PixelQuad quad = {color, color, color, color};
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        std::memcpy(p + i, &quad, sizeof quad);
        std::memcpy(p + i + 4, &quad, sizeof quad);
        std::memcpy(p + i + 8, &quad, sizeof quad);
        std::memcpy(p + i + 12, &quad, sizeof quad);
    }
    for (; i + 4 <= n; i += 4) std::memcpy(p + i, &quad, sizeof quad);
    for (; i < n; ++i) p[i] = color;
}

// Pixels x0 <= px < x1 of rows y0 <= py < y1, inside the drawable bounds. 64-bit so that
// far-off coordinates cannot overflow.
void fill_box(Framebuffer& fb, i64 x0, i64 y0, i64 x1, i64 y1, std::uint32_t color) {
    const DrawBounds bounds = draw_bounds(fb);
    x0 = std::max(x0, bounds.x0);
    x1 = std::min(x1, bounds.x1);
    y0 = std::max(y0, bounds.y0);
    y1 = std::min(y1, bounds.y1);
    if (x0 >= x1 || y0 >= y1) return;
    const i64 width = static_cast<i64>(fb.width);
    if (x0 == 0 && x1 == width) {  // whole rows lie next to each other: one run
        fill_pixels(fb.back.data() + y0 * width, static_cast<std::size_t>((y1 - y0) * width), color);
        return;
    }
    for (i64 row = y0; row < y1; ++row) {
        fill_pixels(fb.back.data() + row * width + x0, static_cast<std::size_t>(x1 - x0), color);
    }
}

void fill_span(Framebuffer& fb, i64 row, i64 x0, i64 x1, std::uint32_t color) {
    fill_box(fb, x0, row, x1, row + 1, color);
}

// Largest d >= 0 with d * d <= n (n >= 0).
i64 floor_sqrt(i64 n) {
    i64 d = static_cast<i64>(std::sqrt(static_cast<double>(n)));
    while (d > 0 && d * d > n) --d;
    while ((d + 1) * (d + 1) <= n) ++d;
    return d;
}

// Smallest d >= 0 with d * d >= n.
i64 ceil_sqrt(i64 n) {
    if (n <= 0) return 0;
    const i64 d = floor_sqrt(n);
    return d * d == n ? d : d + 1;
}

// The corner pixels at offsets lo..hi (inclusive) from the corner centres on row offset dy: the
// same four mirrored positions for the fill and for every ring of the outline.
void corner_spans(Framebuffer& fb, i64 x, i64 y, i64 w, i64 h, i64 r, i64 dy, i64 lo, i64 hi,
                  std::uint32_t color) {
    if (lo > hi) return;
    const i64 left_hi = x + r - lo + 1;
    const i64 left_lo = x + r - hi;
    const i64 right_lo = x + w - r - 1 + lo;
    const i64 right_hi = x + w - r - 1 + hi + 1;
    const i64 top = y + r - dy;
    const i64 bottom = y + h - r - 1 + dy;
    fill_span(fb, top, left_lo, left_hi, color);
    fill_span(fb, top, right_lo, right_hi, color);
    fill_span(fb, bottom, left_lo, left_hi, color);
    fill_span(fb, bottom, right_lo, right_hi, color);
}
}  // namespace

void fill_rect(Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
               std::uint32_t color) {
    if (w <= 0 || h <= 0) return;
    fill_box(fb, x, y, i64{x} + w, i64{y} + h, color);
}

void fill_all(Framebuffer& fb, std::uint32_t color) {
    fill_box(fb, 0, 0, static_cast<i64>(fb.width), static_cast<i64>(fb.height), color);
}

void set_pixel(Framebuffer& fb, std::int32_t x, std::int32_t y, std::uint32_t color) {
    if (!draw_bounds(fb).holds(x, y)) return;
    fb.back[static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x)] = color;
}

void fill_rounded_rect(Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                       std::int32_t radius, std::uint32_t color) {
    const i64 r = std::min({i64{radius}, i64{w} / 2, i64{h} / 2});
    if (r < 1) {
        fill_rect(fb, x, y, w, h, color);
        return;
    }
    fill_box(fb, i64{x} + r, y, i64{x} + w - r, i64{y} + h, color);
    fill_box(fb, x, i64{y} + r, i64{x} + r, i64{y} + h - r, color);
    fill_box(fb, i64{x} + w - r, i64{y} + r, i64{x} + w, i64{y} + h - r, color);
    // Every dx with dx^2 + dy^2 <= r^2 is a run from 0 to the largest such dx.
    for (i64 dy = 0; dy <= r; ++dy) corner_spans(fb, x, y, w, h, r, dy, 0, floor_sqrt(r * r - dy * dy), color);
}

void stroke_rounded_rect(Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                         std::int32_t radius, std::int32_t thickness, std::uint32_t color) {
    const i64 r = radius;
    for (i64 i = 0; i < thickness; ++i) {
        if (i64{w} - 2 * i <= 0 || 2 * i >= h) return;
        fill_span(fb, i64{y} + i, i64{x} + r, i64{x} + w - r, color);
        fill_span(fb, i64{y} + h - 1 - i, i64{x} + r, i64{x} + w - r, color);
        fill_box(fb, i64{x} + i, i64{y} + r, i64{x} + i + 1, i64{y} + h - r, color);
        fill_box(fb, i64{x} + w - 1 - i, i64{y} + r, i64{x} + w - i, i64{y} + h - r, color);
        // This ring's arc: (r' - 1)^2 <= dx^2 + dy^2 <= r'^2 around the unchanged corner centres.
        const i64 rr = r - i;
        for (i64 dy = 0; dy <= rr; ++dy) {
            const i64 lo = ceil_sqrt((rr - 1) * (rr - 1) - dy * dy);
            const i64 hi = floor_sqrt(rr * rr - dy * dy);
            corner_spans(fb, x, y, w, h, r, dy, lo, hi, color);
        }
    }
}
