#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "graphics/run_hash.h"

struct Canvas;

// A decoded picture, already scaled for the reader column, ready to be blended into the back buffer.
struct CanvasImage {
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, width x height, row-major
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

inline constexpr std::size_t IMAGE_CACHE_CAPACITY = 13;
inline constexpr std::uint64_t IMAGE_MIN_FILE_BYTES = 100;
inline constexpr std::uint64_t IMAGE_MAX_FILE_BYTES = 2'500'000;
inline constexpr std::uint32_t IMAGE_MAX_SIDE = 2048;
inline constexpr int IMAGE_MAX_HEIGHT = 340;

// File paths hashed with the run's seed, like the glyph cache's keys.
struct ImagePathHash {
    std::size_t operator()(const std::string& path) const noexcept {
        return seeded_hash(std::hash<std::string_view>{}(path));
    }
};

// Decoded pictures by local file path (compared byte for byte). Only successful loads are kept;
// when full, an arbitrary entry makes room, since no recency is tracked.
struct ImageCache {
    std::unordered_map<std::string, CanvasImage, ImagePathHash> entries;
};

// The picture at `path` scaled to at most max_width x 340, from the cache or freshly decoded and
// stored. The pointer stays valid until the cache next changes; none when the file is missing,
// refused or undecodable (those are tried again on the next call).
const CanvasImage* canvas_image(Canvas& canvas, const std::string& path, int max_width);
const CanvasImage* canvas_image(ImageCache& cache, const std::string& path, int max_width);

// One uncached load: size and dimension limits, decode, scale and pack. Writes the refusal and
// decode-failure log lines.
std::optional<CanvasImage> load_canvas_image(const std::string& path, int max_width);
