/*
 * Loads a TrueType font through stb_truetype and builds two lookup tables: every glyph's advance
 * width in font units, and glyph indices for code points below FONT_GLYPH_TABLE_SIZE. glyph_index
 * and glyph_advance_units read these tables. Outside them, glyph_index falls back to a cmap search
 * (or 0) and glyph_advance_units to 0. The stb_truetype font info keeps a pointer to data, so the
 * bytes must outlive the Font.
 */
#define STB_TRUETYPE_IMPLEMENTATION
#include "graphics/font.h"

#include <algorithm>
#include <utility>

namespace {
// Big-endian 16-bit value at an offset of the font file.
int read_u16(const unsigned char* p) { return (p[0] << 8) | p[1]; }
int read_i16(const unsigned char* p) { return static_cast<std::int16_t>(read_u16(p)); }
}  // namespace

Result<Font> load_font(std::span<const std::uint8_t> data) {
    if (data.size() < 12) return Result<Font>::fail("font data too short");
    const int offset = stbtt_GetFontOffsetForIndex(data.data(), 0);
    if (offset < 0) return Result<Font>::fail("not a TrueType font");
    Font font;
    if (!stbtt_InitFont(&font.info, data.data(), offset)) {
        return Result<Font>::fail("the font's tables could not be read");
    }
    const auto head = stbtt__find_table(font.info.data, static_cast<stbtt_uint32>(font.info.fontstart), "head");
    // head == 0 means the table is absent. unitsPerEm is the 16-bit field at offset 18, so the
    // table must reach at least 20 bytes into data.
    if (head == 0 || head + 20 > data.size()) return Result<Font>::fail("font has no head table");
    font.units_per_em = read_u16(font.info.data + head + 18);
    if (font.units_per_em == 0) return Result<Font>::fail("font has no units per em");
    if (font.info.hhea != 0) {
        // Ascent and descent are signed 16-bit fields at offsets 4 and 6 of hhea; without hhea
        // they keep the Font's defaults.
        font.ascent = read_i16(font.info.data + font.info.hhea + 4);
        font.descent = read_i16(font.info.data + font.info.hhea + 6);
    }
    // A negative glyph count is clamped to 0 so that resize gets no huge size.
    font.advances.resize(static_cast<std::size_t>(std::max(font.info.numGlyphs, 0)));
    for (int g = 0; g < font.info.numGlyphs; ++g) {
        int advance = 0;
        stbtt_GetGlyphHMetrics(&font.info, g, &advance, nullptr);
        font.advances[static_cast<std::size_t>(g)] = static_cast<std::uint16_t>(advance);
    }
    font.glyph_table.resize(FONT_GLYPH_TABLE_SIZE);
    for (char32_t c = 0; c < FONT_GLYPH_TABLE_SIZE; ++c) {
        font.glyph_table[c] = static_cast<std::uint16_t>(stbtt_FindGlyphIndex(&font.info, static_cast<int>(c)));
    }
    return Result<Font>::ok(std::move(font));
}

int glyph_index(const Font& font, char32_t code) {
    // Table hits need no cmap search; glyph 0 is the font's missing glyph.
    if (code < font.glyph_table.size()) return font.glyph_table[code];
    // Values past U+10FFFF are not code points and get glyph 0 without a search.
    if (code > 0x10FFFF) return 0;
    return stbtt_FindGlyphIndex(&font.info, static_cast<int>(code));
}

int glyph_advance_units(const Font& font, int glyph) {
    // A negative or unknown glyph index has an advance of 0.
    if (glyph >= 0 && static_cast<std::size_t>(glyph) < font.advances.size()) {
        return font.advances[static_cast<std::size_t>(glyph)];
    }
    return 0;
}
