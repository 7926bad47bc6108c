/*
 * Draws the keyboard overlay from a Keyboard without changing it. The layers are a full-screen
 * backdrop, a centred panel that ends 40 pixels above the bottom, the input box with the typed
 * text or a placeholder, one line of keys per row, and a hint line under the panel. Key widths are
 * computed per row, so every row spans the same width whatever its key count. The selected key
 * gets the highlight, and SEARCH gets its own colour only when it is not selected.
 */
#include <algorithm>
#include <string_view>

#include "graphics/canvas.h"
#include "graphics/text.h"
#include "keyboard/keyboard.h"

namespace {

constexpr std::string_view PLACEHOLDER =
    "Type a search query or URL (e.g. Linux, wiki:RetroArch, .com)...";
constexpr std::string_view HINT =
    "[D-Pad] Move   [A] Select   [B] Backspace   [START] Submit   [X] Cancel";

constexpr std::int32_t INPUT_MARGIN = 12;
constexpr std::int32_t INPUT_HEIGHT = 46;

// Keys are 42 pixels tall, with the label centred horizontally and 12 pixels below the top.
// Selection takes precedence over the SEARCH colouring.
void draw_key(Canvas& canvas, const std::string& label, bool selected, std::int32_t kx,
              std::int32_t ky, std::int32_t kw) {
    Framebuffer& fb = canvas.framebuffer;
    std::uint32_t label_colour = Palette::TEXT;
    if (selected) {
        fill_rounded_rect(fb, kx, ky, kw, 42, 6, Palette::ACCENT);
        stroke_rounded_rect(fb, kx, ky, kw, 42, 6, 2, Palette::WHITE);
        label_colour = Palette::CURSOR_OUTLINE;
    } else if (label == "SEARCH") {
        fill_rounded_rect(fb, kx, ky, kw, 42, 6, Palette::PRIMARY);
        label_colour = Palette::WHITE;
    } else {
        fill_rounded_rect(fb, kx, ky, kw, 42, 6, Palette::PANEL);
    }
    const std::int32_t lw = text_width(canvas, label, 16.0f);
    draw_text(canvas, label, kx + (kw - lw) / 2, ky + 12, label_colour, 16.0f);
}

// The typed text (or the placeholder) 12 pixels into the input box. A text wider than the box
// shows its end, the part being typed, flush with the same margin on the right, and is cut at
// the box's inner edges.
void draw_input_text(Canvas& canvas, const std::string& text, std::int32_t box_x, std::int32_t box_y,
                     std::int32_t box_w) {
    const bool empty = text.empty();
    const std::string_view shown = empty ? PLACEHOLDER : std::string_view(text);
    const std::int32_t room = box_w - 2 * INPUT_MARGIN;
    const std::int32_t tw = text_width(canvas, shown, 18.0f);
    // With box_w 828, room is 804. A text 900 wide starts 96 pixels left of the margin, so its end
    // lands at box_x + 816, which is 12 pixels inside the right edge.
    const std::int32_t x = box_x + INPUT_MARGIN + (tw > room ? room - tw : 0);
    // The clip is held until the function returns, so the shifted text cannot spill over the box
    // border.
    const ClipScope clip(canvas.framebuffer, box_x + 1, box_y + 1, box_w - 2, INPUT_HEIGHT - 2);
    draw_text(canvas, shown, x, box_y + 14, empty ? Palette::TEXT_DIM : Palette::TEXT, 18.0f);
}

}  // namespace

void draw_keyboard(Canvas& canvas, const Keyboard& kb, std::int32_t w, std::int32_t h) {
    Framebuffer& fb = canvas.framebuffer;
    // The layer hides the screen underneath completely: it is stored, not blended.
    fill_all(fb, Palette::BACKDROP_KEYBOARD);

    // The panel is 860 wide on wide screens. On a 640-wide screen it is 560 wide, with px at 40.
    const std::int32_t pw = std::min(w - 80, 860);
    const std::int32_t px = (w - pw) / 2;
    // The panel runs from h - 400 to h - 40.
    fill_rounded_rect(fb, px, h - 400, pw, 360, 16, Palette::KEYBOARD_PANEL);
    stroke_rounded_rect(fb, px, h - 400, pw, 360, 16, 2, Palette::BUTTON);

    fill_rounded_rect(fb, px + 16, h - 384, pw - 32, INPUT_HEIGHT, 8, Palette::KEYBOARD_INPUT);
    stroke_rounded_rect(fb, px + 16, h - 384, pw - 32, INPUT_HEIGHT, 8, 1, Palette::ACCENT);
    draw_input_text(canvas, kb.text, px + 16, h - 384, pw - 32);

    for (std::size_t r = 0; r < kb.rows.size(); ++r) {
        const auto& keys = kb.rows[r];
        // Skipping an empty row keeps n from being zero in the key-width division.
        if (keys.empty()) continue;
        const auto n = static_cast<std::int32_t>(keys.size());
        // Rows are 52 pixels apart, which leaves a 10-pixel gap under each 42-pixel key. The fifth
        // row ends at h - 74.
        const std::int32_t ky = h - 324 + 52 * static_cast<std::int32_t>(r);
        // With pw 860 and 11 keys, kw is 748 / 11 = 68 and the row spans 748 + 80 = 828. With 4
        // keys, kw is 201 and the row also spans 828, ending 16 pixels inside the panel.
        const std::int32_t kw = (pw - 24 - 8 * n) / n;
        for (std::int32_t c = 0; c < n; ++c) {
            const bool selected = r == kb.row && static_cast<std::size_t>(c) == kb.col;
            draw_key(canvas, keys[static_cast<std::size_t>(c)], selected, px + 16 + c * (kw + 8),
                     ky, kw);
        }
    }

    const std::int32_t hw = text_width(canvas, HINT, 14.0f);
    // The hint is centred at h - 30, just below the panel's bottom edge at h - 40.
    draw_text(canvas, HINT, (w - hw) / 2, h - 30, Palette::TEXT_DIM, 14.0f);
}
