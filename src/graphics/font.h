#pragma once
#include <stb_truetype.h>

#include <cstdint>
#include <optional>
#include <span>

#include "web_engine/result.h"

// A parsed TrueType font. The bytes are borrowed and must outlive it (the embedded font does).
struct Font {
    stbtt_fontinfo info{};
    int units_per_em = 0;
    std::optional<int> ascent;  // hhea ascent in font units, when the font has one
};

// Face 0 of the given font file.
Result<Font> load_font(std::span<const std::uint8_t> data);
