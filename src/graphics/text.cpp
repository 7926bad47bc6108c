#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/canvas.h"
#include "graphics/marks.h"
#include "graphics/numeric.h"
#include "base/run_hash.h"
#include "graphics/text.h"
#include "base/utf8.h"

namespace {
// ASCII without a call; everything else through the shared decoder.
inline char32_t decode_next(std::string_view s, std::size_t& i) {
    const auto byte = static_cast<unsigned char>(s[i]);
    if (byte < 0x80) {
        ++i;
        return byte;
    }
    return next_code_point(s, i);
}

float font_scale_for(const Font& font, float px) { return px / static_cast<float>(font.units_per_em); }

// The baseline's distance below the line's top.
float ascent_pixels(const Font& font, float px) {
    return font.ascent ? static_cast<float>(*font.ascent) * font_scale_for(font, px) : 0.8f * px;
}

// Advance in whole pixels of a character whose glyph index is `glyph`: the glyph's own, or a
// drawn mark's when the font has no glyph for it.
std::int32_t advance_pixels(const Font& font, char32_t code, int glyph, float scale) {
    const int units = glyph == 0 && is_drawn_mark(code) ? drawn_mark_advance_units(font.units_per_em)
                                                        : glyph_advance_units(font, glyph);
    return truncate_to_i32(static_cast<float>(units) * scale);
}

GlyphBitmap rasterise(const Font& font, char32_t code, float px, float ascent) {
    GlyphBitmap glyph;
    if (!(px > 0.0f)) return glyph;
    const int index = glyph_index(font, code);
    const float scale = font_scale_for(font, px);
    if (index == 0 && is_drawn_mark(code)) {
        return draw_mark_glyph(code, px, ascent, advance_pixels(font, code, index, scale));
    }
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&font.info, index, scale, scale, &x0, &y0, &x1, &y1);
    const int width = std::max(x1 - x0, 0);
    const int height = std::max(y1 - y0, 0);
    glyph.width = static_cast<std::uint32_t>(width);
    glyph.height = static_cast<std::uint32_t>(height);
    glyph.xmin = x0;
    // The rasteriser measures from the baseline downward; the line is measured from its top.
    const int ymin = -y1;
    glyph.y_offset = round_to_i32(ascent - (static_cast<float>(ymin) + static_cast<float>(height)));
    glyph.advance = advance_pixels(font, code, index, scale);
    if (width > 0 && height > 0) {
        glyph.coverage.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        stbtt_MakeGlyphBitmap(&font.info, glyph.coverage.data(), width, height, width, scale, scale, index);
    }
    return glyph;
}

// Pixels are blended in pairs where the processor has 16-byte vector registers; without them
// (32-bit ARM builds without NEON) the vector steps would become slower scalar code.
#if defined(__SSE2__) || defined(__ARM_NEON)
constexpr bool PAIRED_BLEND = true;
#else
constexpr bool PAIRED_BLEND = false;
#endif

using U8x8 = std::uint8_t __attribute__((vector_size(8)));
using U16x8 = std::uint16_t __attribute__((vector_size(16)));
using U32x2 = std::uint32_t __attribute__((vector_size(8)));

// blend_pixel for two neighbouring pixels at once, one 16-bit lane per colour byte (the
// compiler turns this into a few SIMD steps); a pixel with coverage 0 keeps its value, alpha
// byte included.
inline void blend_two(std::uint32_t* dst, std::uint32_t c0, std::uint32_t c1, U16x8 fg) {
    U32x2 old;
    std::memcpy(&old, dst, sizeof old);
    U8x8 old_bytes;
    std::memcpy(&old_bytes, &old, sizeof old_bytes);
    const auto a0 = static_cast<std::uint16_t>(c0), a1 = static_cast<std::uint16_t>(c1);
    const U16x8 a = {a0, a0, a0, a0, a1, a1, a1, a1};
    U16x8 x = fg * a + __builtin_convertvector(old_bytes, U16x8) * (255 - a);
    x = (x + 1 + (x >> 8)) >> 8;
    const U8x8 mixed_bytes = __builtin_convertvector(x, U8x8);
    U32x2 mixed;
    std::memcpy(&mixed, &mixed_bytes, sizeof mixed);
    const U32x2 covered = {c0, c1};
    const U32x2 out = covered != 0 ? (mixed | 0xFF000000u) : old;
    std::memcpy(dst, &out, sizeof out);
}

// Coverage blended into the back buffer, clipped once per glyph rather than per pixel.
void blit_glyph(Framebuffer& fb, const DrawBounds& bounds, const GlyphBitmap& glyph, std::int64_t left,
                std::int64_t top, std::uint32_t color) {
    const auto gw = static_cast<std::int64_t>(glyph.width);
    const auto gh = static_cast<std::int64_t>(glyph.height);
    const auto fw = static_cast<std::int64_t>(fb.width);
    const std::int64_t k0 = std::max<std::int64_t>(0, bounds.x0 - left), k1 = std::min(gw, bounds.x1 - left);
    const std::int64_t r0 = std::max<std::int64_t>(0, bounds.y0 - top), r1 = std::min(gh, bounds.y1 - top);
    if (k0 >= k1 || r0 >= r1) return;
    const U32x2 colour_pair = {color, color};
    U8x8 colour_bytes;
    std::memcpy(&colour_bytes, &colour_pair, sizeof colour_bytes);
    const U16x8 fg = __builtin_convertvector(colour_bytes, U16x8);
    // Row pointers start at the first visible column: one left of the buffer would be undefined.
    for (std::int64_t r = r0; r < r1; ++r) {
        const std::uint8_t* src = glyph.coverage.data() + r * gw + k0;
        std::uint32_t* dst = fb.back.data() + (top + r) * fw + left + k0;
        const std::int64_t n = k1 - k0;
        std::int64_t k = 0;
        if constexpr (PAIRED_BLEND) {
            for (; k + 2 <= n; k += 2) {
                if ((src[k] | src[k + 1]) != 0) blend_two(dst + k, src[k], src[k + 1], fg);
            }
        }
        for (; k < n; ++k) {
            if (src[k] != 0) dst[k] = blend_pixel(dst[k], color, src[k]);
        }
    }
}

// The glyph from the shortcuts, else from the cache, rasterised and cached when new.
const GlyphBitmap& cached_glyph(Canvas& canvas, char32_t code, std::uint32_t size_key, float px, float ascent) {
    const GlyphKey key{static_cast<std::uint32_t>(code), size_key};
    auto& slot = canvas.glyph_shortcuts.slots[(key.code * 31u + key.size_key) % GlyphShortcuts::SLOTS];
    if (slot.glyph != nullptr && slot.key == key) return *slot.glyph;
    auto it = canvas.glyph_cache.find(key);
    if (it == canvas.glyph_cache.end()) it = canvas.glyph_cache.emplace(key, rasterise(canvas.font, code, px, ascent)).first;
    slot = {key, &it->second};
    return it->second;
}

}  // namespace

std::size_t GlyphKeyHash::operator()(const GlyphKey& key) const noexcept {
    return seeded_hash((static_cast<std::uint64_t>(key.code) << 32) | key.size_key);
}

std::uint32_t glyph_size_key(float px) {
    const float tenth = px * 10.0f;
    if (!(tenth > 0.0f)) return 0;
    if (tenth >= 4294967295.0f) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(tenth);
}

std::int32_t text_width(const Canvas& canvas, std::string_view text, float px) {
    const Font& font = canvas.font;
    const float scale = font_scale_for(font, px);
    std::int32_t sum = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t code = decode_next(text, i);
        // Wraps like the 32-bit sum it is rather than overflowing undefined.
        sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) +
                                        static_cast<std::uint32_t>(advance_pixels(font, code, glyph_index(font, code), scale)));
    }
    return sum;
}

std::int32_t text_line_height(const Canvas& canvas, float px) {
    const Font& font = canvas.font;
    const float descent = font.ascent ? static_cast<float>(-font.descent) * font_scale_for(font, px) : 0.2f * px;
    return saturate_to_i32(std::ceil(ascent_pixels(font, px) + descent));
}

std::string_view text_prefix_within(const Canvas& canvas, std::string_view text, float px, std::int32_t room) {
    const Font& font = canvas.font;
    const float scale = font_scale_for(font, px);
    std::int64_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const char32_t code = decode_next(text, i);
        width += advance_pixels(font, code, glyph_index(font, code), scale);
        if (width > room) return text.substr(0, start);
    }
    return text;
}

void draw_text(Canvas& canvas, std::string_view text, std::int32_t x, std::int32_t top, std::uint32_t color,
               float px) {
    const DrawBounds bounds = draw_bounds(canvas.framebuffer);
    if (bounds.empty()) return;  // hidden: nothing to write, and no glyph is needed yet
    const Font& font = canvas.font;
    const float ascent = ascent_pixels(font, px);
    const std::uint32_t size_key = glyph_size_key(px);
    std::int64_t pen = x;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t code = decode_next(text, i);
        const GlyphBitmap& glyph = cached_glyph(canvas, code, size_key, px, ascent);
        if (glyph.width > 0 && glyph.height > 0) {
            blit_glyph(canvas.framebuffer, bounds, glyph, pen + glyph.xmin, std::int64_t{top} + glyph.y_offset, color);
        }
        pen += glyph.advance;
    }
}
