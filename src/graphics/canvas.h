#pragma once
#include <cstdint>

#include "framebuffer/framebuffer.h"
#include "graphics/clip.h"
#include "graphics/font.h"
#include "graphics/text.h"
#include "pictures/image_cache.h"

// The drawing context of the whole run: the font, the screen it draws into, and the caches that
// keep decoded pictures and rasterised glyphs across frames. It borrows the Framebuffer and never
// frees it. Build it as Canvas{font, framebuffer}; both caches start empty.
struct Canvas {
    Font font;
    Framebuffer& framebuffer;
    ImageCache image_cache{};
    GlyphCache glyph_cache{};
    GlyphShortcuts glyph_shortcuts{};
};

// The decoded picture at `path` in the canvas's cache (see pictures/image_cache.h).
inline const CanvasImage* canvas_image(Canvas& canvas, const std::string& path, int max_width) {
    return canvas_image(canvas.image_cache, path, max_width);
}

// The colours of the user interface by role. Screens use these values as they are.
namespace Palette {
inline constexpr std::uint32_t BACKGROUND = 0xFF0B0F19;          // every frame starts with it
inline constexpr std::uint32_t BAR = 0xFF0F172A;                 // header/footer bars, idle link rows, engine pill
inline constexpr std::uint32_t PANEL = 0xFF151D30;               // idle tiles, dialogs, menus, keyboard keys
inline constexpr std::uint32_t BUTTON = 0xFF1E293B;              // idle buttons/pills, tile outline, highlights, scroll track
inline constexpr std::uint32_t BUTTON_HOVER = 0xFF27354E;        // hovered button; URL box while loading
inline constexpr std::uint32_t NEWS_ROW = 0xFF131B2E;            // idle news row fill
inline constexpr std::uint32_t NEWS_ROW_OUTLINE = 0xFF1F293D;    // idle news row outline
inline constexpr std::uint32_t PLACEHOLDER = 0xFF141F32;         // idle image placeholder fill
inline constexpr std::uint32_t PLACEHOLDER_OUTLINE = 0xFF2A3C56; // idle image placeholder outline
inline constexpr std::uint32_t PLACEHOLDER_HOVER = 0xFF243654;   // hovered image placeholder fill
inline constexpr std::uint32_t SEPARATOR = 0xFF334155;           // separator lines, picture frame, idle URL box outline
inline constexpr std::uint32_t OUTLINE = 0xFF475569;             // secondary outlines
inline constexpr std::uint32_t KEYBOARD_PANEL = 0xFF111827;
inline constexpr std::uint32_t KEYBOARD_INPUT = 0xFF1F2937;
inline constexpr std::uint32_t ACCENT = 0xFF38BDF8;              // logo, titles, links, selections, hovered outlines
inline constexpr std::uint32_t PRIMARY = 0xFF0369A1;             // tile glow ring, primary buttons
inline constexpr std::uint32_t PRIMARY_HOVER = 0xFF0284C7;       // hovered primary button; busy downloads outline
inline constexpr std::uint32_t TEXT = 0xFFF1F5F9;                // main text
inline constexpr std::uint32_t TEXT_DIM = 0xFF94A3B8;            // subtitles, meta, captions, hints, neutral toasts
inline constexpr std::uint32_t TEXT_PARAGRAPH = 0xFFE2E8F0;      // paragraphs, idle link-row text
inline constexpr std::uint32_t TEXT_HEADING = 0xFFF8FAFC;
inline constexpr std::uint32_t TEXT_BULLET = 0xFFCBD5E1;         // bullet lines, update notes
inline constexpr std::uint32_t AMBER = 0xFFF59E0B;               // menu button, tools menu and update dialog accents
inline constexpr std::uint32_t GREEN_TEXT = 0xFF34D399;          // finished downloads, save label, success toasts
inline constexpr std::uint32_t GREEN_OUTLINE = 0xFF10B981;       // finished downloads, save outline, battery fill
inline constexpr std::uint32_t SAVE_FILL = 0xFF065F46;
inline constexpr std::uint32_t SAVE_HOVER = 0xFF047857;
inline constexpr std::uint32_t ERROR = 0xFFF87171;               // error text and toasts
inline constexpr std::uint32_t CURSOR_OUTLINE = 0xFF080C14;      // cursor outline, selected-key text
inline constexpr std::uint32_t WHITE = 0xFFFFFFFF;               // tile icon letter
inline constexpr std::uint32_t ICON_SHADOW = 0x80000000;         // drawn as black: text ignores alpha
inline constexpr std::uint32_t TOAST_PANEL = 0xEE1E293B;
inline constexpr std::uint32_t BACKDROP_KEYBOARD = 0xD0080C14;   // backdrops cover every pixel, stored unblended
inline constexpr std::uint32_t BACKDROP_MENU = 0x990B0F19;
inline constexpr std::uint32_t BACKDROP_DIALOG = 0xAA0B0F19;
}  // namespace Palette

// Every write below is clipped to the back buffer and its clip box (never wrapped onto another
// row) and stores the colour as given, alpha byte included. Sizes that are not positive draw
// nothing.

// Pixels x <= px < x + w, y <= py < y + h.
void fill_rect(Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
               std::uint32_t color);
// Every pixel of the back buffer (inside the clip box).
void fill_all(Framebuffer& fb, std::uint32_t color);
// One pixel, when it lies inside the back buffer.
void set_pixel(Framebuffer& fb, std::int32_t x, std::int32_t y, std::uint32_t color);

// A rectangle with quarter-disc corners; the radius is limited to half of each side.
void fill_rounded_rect(Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                       std::int32_t radius, std::uint32_t color);
// The outline of such a rectangle, `thickness` rings wide, growing inward. The radius is used as
// given (callers pass thickness >= 1 and radius >= thickness - 1).
void stroke_rounded_rect(Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                         std::int32_t radius, std::int32_t thickness, std::uint32_t color);

// Text and picture blending: each of red, green and blue becomes (fg * a + bg * (255 - a)) / 255
// (integer division) and the alpha byte 0xFF; the alpha byte of fg is not used. Red and blue are
// worked in one word, each in its own 16-bit lane, and x / 255 is (x + 1 + (x >> 8)) >> 8, which
// is exact for every x up to 255 * 255.
inline std::uint32_t blend_pixel(std::uint32_t bg, std::uint32_t fg, std::uint32_t a) {
    const std::uint32_t na = 255 - a;
    std::uint32_t rb = (fg & 0x00FF00FFu) * a + (bg & 0x00FF00FFu) * na;
    std::uint32_t g = ((fg >> 8) & 0xFFu) * a + ((bg >> 8) & 0xFFu) * na;
    rb = ((rb + 0x00010001u + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    g = (g + 1 + (g >> 8)) >> 8;
    return 0xFF000000u | rb | (g << 8);
}
