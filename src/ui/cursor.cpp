/*
 * Draws the cursor arrow in two passes over CURSOR_SPRITE. First, every non-blank cell darkens the
 * back-buffer pixel one down and one right of where that cell will land. Then each cell is painted
 * as outline or fill. Both passes skip pixels outside draw_bounds, so a hot spot near or past an
 * edge draws only the visible part.
 */
#include "ui/cursor.h"

#include "graphics/canvas.h"

namespace {

constexpr std::int32_t SPRITE_SIZE = 16;

// Keeps alpha opaque and scales each colour channel to 155/255 of itself; e.g. a channel of 255
// becomes 155, and 100 becomes 60 (15500 / 255, truncated).
std::uint32_t darken(std::uint32_t pixel) {
    std::uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) out |= ((((pixel >> shift) & 0xFF) * 155) / 255) << shift;
    return out;
}

}  // namespace

void draw_cursor(Framebuffer& fb, std::int32_t cx, std::int32_t cy, bool pointing) {
    const DrawBounds bounds = draw_bounds(fb);
    for (std::int32_t r = 0; r < SPRITE_SIZE; ++r) {
        for (std::int32_t c = 0; c < SPRITE_SIZE; ++c) {
            if (CURSOR_SPRITE[r][c] == ' ') continue;
            // Widened to 64 bits so the hot spot plus the offset cannot overflow before the bounds
            // test.
            const std::int64_t px = std::int64_t{cx} + c + 1;
            const std::int64_t py = std::int64_t{cy} + r + 1;
            if (!bounds.holds(px, py)) continue;
            // Written directly rather than through set_pixel, because the shadow is computed from
            // the pixel's current colour.
            std::uint32_t& pixel = fb.back[static_cast<std::size_t>(py) * fb.width + static_cast<std::size_t>(px)];
            pixel = darken(pixel);
        }
    }
    const std::uint32_t fill = pointing ? CURSOR_FILL_HOVER : CURSOR_FILL;
    for (std::int32_t r = 0; r < SPRITE_SIZE; ++r) {
        for (std::int32_t c = 0; c < SPRITE_SIZE; ++c) {
            const char cell = CURSOR_SPRITE[r][c];
            if (cell == ' ') continue;
            const std::int64_t px = std::int64_t{cx} + c;
            const std::int64_t py = std::int64_t{cy} + r;
            if (!bounds.holds(px, py)) continue;
            set_pixel(fb, static_cast<std::int32_t>(px), static_cast<std::int32_t>(py),
                      cell == 'X' ? Palette::CURSOR_OUTLINE : fill);
        }
    }
}
