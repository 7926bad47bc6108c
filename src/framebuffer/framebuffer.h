#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

inline constexpr std::uint32_t BACKGROUND_COLOR = 0xFF0B0F19;
inline constexpr const char* FRAMEBUFFER_DEVICE = "/dev/fb0";

// Drawing writes a pixel of the back buffer only when x0 <= x < x1 and y0 <= y < y1. The default
// limits nothing; screens narrow it while drawing a region that must not spill over its box.
struct ClipBox {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = std::numeric_limits<std::int32_t>::max();
    std::int32_t y1 = std::numeric_limits<std::int32_t>::max();
};

// The screen: a back buffer of 0xAARRGGBB pixels and, when the device could be mapped, the
// device memory it is copied into after each drawn frame.
struct Framebuffer {
    std::vector<std::uint32_t> back;
    std::size_t width = 0;
    std::size_t height = 0;
    std::uint8_t* map = nullptr;
    std::size_t map_len = 0;
    std::size_t stride = 0;
    int fd = -1;
    ClipBox clip{};
};

// Screen size and row length from what the device reports; a zero means "not reported".
struct ScreenGeometry {
    std::size_t width;
    std::size_t height;
    std::size_t stride;
};
ScreenGeometry screen_geometry(std::size_t xres, std::size_t yres, std::size_t line_length,
                               std::size_t fallback_width, std::size_t fallback_height);

// Full build: fallback size from the device model, optional forced simulator.
Framebuffer open_framebuffer_full(std::size_t fallback_width, std::size_t fallback_height,
                                  bool simulator, const std::string& device = FRAMEBUFFER_DEVICE);
// Fixed build: 1024 x 768 fallback, no pan reset, no simulator.
Framebuffer open_framebuffer_fixed(const std::string& device = FRAMEBUFFER_DEVICE);

void flush_framebuffer(const Framebuffer& fb);
void close_framebuffer(Framebuffer& fb);
