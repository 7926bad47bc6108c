#pragma once
#include <stb_truetype.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/result.h"

// Characters below this code point (Latin with Vietnamese, Greek, Cyrillic, general punctuation
// and the bullet) have their glyph looked up once at load time; text measuring runs per word.
inline constexpr char32_t FONT_GLYPH_TABLE_SIZE = 0x2200;

// A parsed TrueType font. The bytes are borrowed and must outlive it (the embedded font does).
struct Font {
    stbtt_fontinfo info{};
    int units_per_em = 0;
    std::optional<int> ascent;  // hhea ascent in font units, when the font has one
    int descent = 0;            // hhea descent in font units (negative: below the baseline)
    std::vector<std::uint16_t> glyph_table;  // glyph index per code point below FONT_GLYPH_TABLE_SIZE
    std::vector<std::uint16_t> advances;     // advance width in font units per glyph index
};

// Face 0 of the given font file.
Result<Font> load_font(std::span<const std::uint8_t> data);

// Glyph index of a character; 0 when the font does not map it.
int glyph_index(const Font& font, char32_t code);

// Advance width of a glyph in font units.
int glyph_advance_units(const Font& font, int glyph);
