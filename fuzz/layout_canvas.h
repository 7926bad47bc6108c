#pragma once
// The canvas the layout fuzz targets measure text on: the embedded font over a small RAM buffer.
#include "embedded_font.h"
#include "framebuffer/framebuffer.h"
#include "graphics/canvas.h"
#include "graphics/font.h"

inline Canvas& layout_canvas() {
    static Framebuffer fb = [] {
        Framebuffer f;
        f.width = 64;
        f.height = 48;
        f.stride = f.width * 4;
        f.back.assign(f.width * f.height, 0xFF000000);
        return f;
    }();
    static Canvas canvas{*load_font(embedded_font()), fb};
    return canvas;
}
