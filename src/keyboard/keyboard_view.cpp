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

}  // namespace

void draw_keyboard(Canvas& canvas, const Keyboard& kb, std::int32_t w, std::int32_t h) {
    Framebuffer& fb = canvas.framebuffer;
    // The layer hides the screen underneath completely: it is stored, not blended.
    fill_all(fb, Palette::BACKDROP_KEYBOARD);

    const std::int32_t pw = std::min(w - 80, 860);
    const std::int32_t px = (w - pw) / 2;
    fill_rounded_rect(fb, px, h - 400, pw, 360, 16, Palette::KEYBOARD_PANEL);
    stroke_rounded_rect(fb, px, h - 400, pw, 360, 16, 2, Palette::BUTTON);

    fill_rounded_rect(fb, px + 16, h - 384, pw - 32, 46, 8, Palette::KEYBOARD_INPUT);
    stroke_rounded_rect(fb, px + 16, h - 384, pw - 32, 46, 8, 1, Palette::ACCENT);
    if (kb.text.empty()) {
        draw_text(canvas, PLACEHOLDER, px + 28, h - 370, Palette::TEXT_DIM, 18.0f);
    } else {
        draw_text(canvas, kb.text, px + 28, h - 370, Palette::TEXT, 18.0f);
    }

    for (std::size_t r = 0; r < kb.rows.size(); ++r) {
        const auto& keys = kb.rows[r];
        if (keys.empty()) continue;
        const auto n = static_cast<std::int32_t>(keys.size());
        const std::int32_t ky = h - 324 + 52 * static_cast<std::int32_t>(r);
        const std::int32_t kw = (pw - 24 - 8 * n) / n;
        for (std::int32_t c = 0; c < n; ++c) {
            const bool selected = r == kb.row && static_cast<std::size_t>(c) == kb.col;
            draw_key(canvas, keys[static_cast<std::size_t>(c)], selected, px + 16 + c * (kw + 8),
                     ky, kw);
        }
    }

    const std::int32_t hw = text_width(canvas, HINT, 14.0f);
    draw_text(canvas, HINT, (w - hw) / 2, h - 30, Palette::TEXT_DIM, 14.0f);
}
