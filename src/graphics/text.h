#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

struct Canvas;

// One rasterised glyph at one pixel size.
struct GlyphBitmap {
    std::vector<std::uint8_t> coverage;  // width x height, 0..255, row-major, top row first
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t xmin = 0;      // left edge relative to the pen
    std::int32_t y_offset = 0;  // top row relative to the top of the text line
    std::int32_t advance = 0;   // pen advance in whole pixels
};

// Glyphs are cached per character and per tenth of a pixel size, so 13.0 and 13.05 share entries.
struct GlyphKey {
    std::uint32_t code = 0;      // Unicode scalar value
    std::uint32_t size_key = 0;  // see glyph_size_key
    bool operator==(const GlyphKey&) const = default;
};

// Seeded once per run, like the image cache's path hash.
struct GlyphKeyHash {
    std::size_t operator()(const GlyphKey& key) const noexcept;
};

// Entries are added while drawing and never removed.
using GlyphCache = std::unordered_map<GlyphKey, GlyphBitmap, GlyphKeyHash>;

// A few recently drawn glyphs by key, pointing into the glyph cache (whose entries never move
// or go away), so that most characters skip the hash lookup. A copy starts empty, since its
// pointers would name the other canvas's entries.
struct GlyphShortcuts {
    static constexpr std::size_t SLOTS = 256;
    struct Slot {
        GlyphKey key;
        const GlyphBitmap* glyph = nullptr;
    };
    std::vector<Slot> slots = std::vector<Slot>(SLOTS);

    GlyphShortcuts() = default;
    GlyphShortcuts(const GlyphShortcuts&) {}
    GlyphShortcuts& operator=(const GlyphShortcuts&) {
        slots.assign(SLOTS, Slot{});
        return *this;
    }
};

// px x 10 truncated toward zero; 0 for negative or non-number sizes.
std::uint32_t glyph_size_key(float px);

// Width in pixels of one line of UTF-8 text: the sum of each character's advance truncated on its
// own. Reads only the font (no rasterising, no cache).
std::int32_t text_width(const Canvas& canvas, std::string_view text, float px);

// Height in whole pixels (rounded up) of a line of text at size px, from the line's top down to
// the font's descent below the baseline.
std::int32_t text_line_height(const Canvas& canvas, float px);

// The longest leading part of the text, in whole characters, whose width at px is at most room.
// Widths add up character by character, so a cut made one character at a time from the end
// stops at the same place.
std::string_view text_prefix_within(const Canvas& canvas, std::string_view text, float px, std::int32_t room);

// Draws one line of text with the pen starting at column x and the line's top at row `top`,
// blending coverage into the back buffer. Only the colour's red, green and blue are used.
void draw_text(Canvas& canvas, std::string_view text, std::int32_t x, std::int32_t top,
               std::uint32_t color, float px);
