#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// A lossless WebP file of `pixels` (0xAARRGGBB values, rows top to bottom, width x height of
// them, each side at most 16384); none when the sizes do not fit.
std::optional<std::vector<std::uint8_t>> encode_webp_lossless(std::span<const std::uint32_t> pixels,
                                                              std::uint32_t width, std::uint32_t height);
