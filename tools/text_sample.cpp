// Writes a PNG of a Vietnamese paragraph at every text size the screens use, in the interface
// colours, so that glyph placement and blending can be checked by eye.
//   text_sample OUTPUT.png
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cstdio>
#include <string>
#include <vector>

#include "embedded_font.h"
#include "framebuffer/framebuffer.h"
#include "graphics/canvas.h"
#include "graphics/text.h"

namespace {

// Contains the Vietnamese vowels and tone marks, whose stacked diacritics are the hardest glyphs
// to place.
const std::string SAMPLE = "Tiếng Việt có dấu: ă â đ ê ô ơ ư, Hà Nội, Đà Nẵng";

// Each row picks a colour by its size modulo the 11 entries, e.g. 11 px uses TEXT and 12 px uses
// ACCENT.
const std::vector<std::uint32_t> COLORS = {
    Palette::TEXT,        Palette::ACCENT,       Palette::TEXT_DIM,   Palette::TEXT_PARAGRAPH,
    Palette::TEXT_HEADING, Palette::TEXT_BULLET, Palette::AMBER,      Palette::GREEN_TEXT,
    Palette::ERROR,       Palette::WHITE,        Palette::PRIMARY_HOVER,
};

// Framebuffer pixels are 0xAARRGGBB. Shifting by 16, 8, 0 and 24, then truncating to a byte,
// yields red, green, blue and alpha in the RGBA order PNG expects. The row stride of w*4 assumes
// back holds width*height pixels with no padding.
bool write_png(const Framebuffer& fb, const char* path) {
    std::vector<unsigned char> rgba;
    rgba.reserve(fb.back.size() * 4);
    for (std::uint32_t p : fb.back) {
        rgba.insert(rgba.end(), {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                 static_cast<unsigned char>(p), static_cast<unsigned char>(p >> 24)});
    }
    const int w = static_cast<int>(fb.width), h = static_cast<int>(fb.height);
    return stbi_write_png(path, w, h, 4, rgba.data(), w * 4) != 0;
}

}  // namespace

// Exits with 2 on wrong usage and 1 when the font cannot be loaded or the PNG cannot be written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    auto font = load_font(embedded_font());
    if (!font) {
        std::fprintf(stderr, "font: %s\n", font.error.c_str());
        return 1;
    }
    Framebuffer fb;
    fb.width = 760;
    fb.height = 456;
    // The stride is in bytes, four per 32-bit pixel.
    fb.stride = fb.width * 4;
    fb.back.assign(fb.width * fb.height, Palette::BACKGROUND);
    Canvas canvas{*font, fb};

    fill_rect(fb, 0, 0, 760, 36, Palette::BAR);
    fill_rect(fb, 0, 36, 760, 1, Palette::SEPARATOR);
    draw_text(canvas, "Nimbra — mẫu chữ", 16, 9, Palette::ACCENT, 18.0f);
    fill_rounded_rect(fb, 8, 46, 744, 402, 12, Palette::PANEL);
    stroke_rounded_rect(fb, 8, 46, 744, 402, 12, 1, Palette::OUTLINE);
    int top = 58;
    // Fourteen rows from 11 to 24 px, each advancing by its size plus 10. The last row starts at
    // 58+221+130 = 409, inside the panel, which ends at 448.
    for (int size = 11; size <= 24; ++size) {
        const float px = static_cast<float>(size);
        const std::string label = std::to_string(size) + " px";
        draw_text(canvas, label, 20, top, Palette::TEXT_DIM, 11.0f);
        draw_text(canvas, SAMPLE, 70, top, COLORS[static_cast<std::size_t>(size) % COLORS.size()], px);
        top += size + 10;
    }
    if (!write_png(fb, argv[1])) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
