#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "embedded_font.h"
#include "framebuffer/framebuffer.h"
#include "graphics/canvas.h"
#include "graphics/font.h"

// The embedded font, parsed once for the whole test program.
inline const Font& test_font() {
    static const Font font = *load_font(embedded_font());
    return font;
}

// A back buffer in RAM, as the program runs without a framebuffer device.
inline Framebuffer ram_framebuffer(std::size_t width, std::size_t height, std::uint32_t fill = 0xFF000000) {
    Framebuffer fb;
    fb.back.assign(width * height, fill);
    fb.width = width;
    fb.height = height;
    fb.map = nullptr;
    fb.map_len = 0;
    fb.stride = width * 4;
    fb.fd = -1;
    return fb;
}

// A RAM screen with a Canvas drawing into it.
struct TestScreen {
    Framebuffer fb;
    Canvas canvas;

    TestScreen(std::size_t width, std::size_t height, std::uint32_t fill = 0xFF000000)
        : fb(ram_framebuffer(width, height, fill)), canvas{test_font(), fb} {}
    TestScreen(const TestScreen&) = delete;
    TestScreen& operator=(const TestScreen&) = delete;

    std::uint32_t at(std::int32_t x, std::int32_t y) const {
        return fb.back[static_cast<std::size_t>(y) * fb.width + static_cast<std::size_t>(x)];
    }
};
