#define STB_TRUETYPE_IMPLEMENTATION
#include "graphics/font.h"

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
    if (head == 0 || head + 20 > data.size()) return Result<Font>::fail("font has no head table");
    font.units_per_em = read_u16(font.info.data + head + 18);
    if (font.units_per_em == 0) return Result<Font>::fail("font has no units per em");
    if (font.info.hhea != 0) font.ascent = read_i16(font.info.data + font.info.hhea + 4);
    return Result<Font>::ok(font);
}
