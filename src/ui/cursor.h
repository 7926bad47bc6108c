#pragma once
#include <array>
#include <cstdint>

struct Framebuffer;

// The arrow of the virtual cursor: 'X' outline, '.' fill, ' ' transparent. Column 0 of row 0 is
// the hot spot.
inline constexpr std::array<const char*, 16> CURSOR_SPRITE = {
    "X               ",
    "XX              ",
    "X.X             ",
    "X..X            ",
    "X...X           ",
    "X....X          ",
    "X.....X         ",
    "X......X        ",
    "X.......X       ",
    "X.....XXXX      ",
    "X..X..X         ",
    "X.X X..X        ",
    "XX   X..X       ",
    "X     X..X      ",
    "       XX       ",
    "                ",
};

inline constexpr std::uint32_t CURSOR_FILL = 0xFFFFFFFF;
inline constexpr std::uint32_t CURSOR_FILL_HOVER = 0xFF38BDF8;

// The sprite with its hot spot at (cx, cy): first a one-pixel drop shadow (down and right) of
// every drawn cell, then the cells themselves, so the shadow never darkens the arrow. The fill
// turns accent blue while something is pointed at.
void draw_cursor(Framebuffer& fb, std::int32_t cx, std::int32_t cy, bool pointing);
