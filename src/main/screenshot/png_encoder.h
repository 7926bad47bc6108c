#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// An 8-bit RGBA PNG of `pixels` (0xAARRGGBB values, rows top to bottom, width x height of them);
// none when the sizes do not match or the encoder fails.
std::optional<std::vector<std::uint8_t>> encode_png(std::span<const std::uint32_t> pixels, std::uint32_t width,
                                                    std::uint32_t height);
