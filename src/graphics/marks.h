#pragma once
#include <cstdint>

#include "graphics/text.h"

// The check and cross marks that the screens show ("✓ Tải (2)", "✓ Hoàn tất", "✕ Lỗi tải") are
// not in the embedded font. When the font has no glyph for one of them it is drawn from a few
// anti-aliased strokes instead of the missing-glyph box; every other missing character keeps
// the font's box.

// Whether the character is one of the drawn marks.
bool is_drawn_mark(char32_t code);

// A drawn mark's advance in font units, so that it is measured like any glyph of the font.
int drawn_mark_advance_units(int units_per_em);

// The mark rasterised at size px for a line whose baseline lies `ascent` pixels below its top.
GlyphBitmap draw_mark_glyph(char32_t code, float px, float ascent, std::int32_t advance);
