#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "graphics/image_decode.h"
#include "graphics/run_hash.h"

struct Canvas;

// A decoded picture, already scaled for the reader column, ready to be blended into the back buffer.
struct CanvasImage {
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, width x height, row-major
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Decoded pixels kept at once: every picture of a page full of large ones (each at most the
// column's width and 340 rows).
inline constexpr std::size_t IMAGE_CACHE_BYTES = 32u << 20;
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

// Pictures by local file path (compared byte for byte).
struct ImageCache {
    using Entry = std::pair<std::string, CanvasImage>;
    // Decoded pictures, the most recently used first; the least recently used make room once
    // their pixels pass IMAGE_CACHE_BYTES.
    std::list<Entry> recent;
    std::unordered_map<std::string, std::list<Entry>::iterator, ImagePathHash> entries;
    std::size_t pixel_bytes = 0;
    // What each file came to when it was first loaded: the size it is shown at, or none when it
    // cannot be shown. Kept after its pixels make room, so that laying a page out again decodes
    // nothing, a picture decoded again keeps its size, and a failure is neither tried nor logged
    // again until it is forgotten.
    std::unordered_map<std::string, std::optional<ImageSize>, ImagePathHash> outcomes;
};

// The picture at `path` scaled to at most max_width x 340 (the size of its first load, when it
// had one), from the cache or freshly decoded and stored. The pointer stays valid until the cache
// next changes; none when the file is missing, refused or undecodable, then and on every later
// call until `forget_image`.
const CanvasImage* canvas_image(Canvas& canvas, const std::string& path, int max_width);
const CanvasImage* canvas_image(ImageCache& cache, const std::string& path, int max_width);

// The size the picture is shown at, decoding it only when it was never loaded; none when it
// cannot be shown.
std::optional<ImageSize> canvas_image_size(Canvas& canvas, const std::string& path, int max_width);
std::optional<ImageSize> canvas_image_size(ImageCache& cache, const std::string& path, int max_width);

// Keeps a decoded picture under `path` as if it had been loaded from there.
const CanvasImage* store_canvas_image(ImageCache& cache, const std::string& path, CanvasImage image);

// Whether the picture at `path` was loaded and could not be shown.
bool image_failed(const ImageCache& cache, const std::string& path);

// Drops all the cache knows of `path`, for a file fetched anew.
void forget_image(ImageCache& cache, const std::string& path);

// One uncached load: size and dimension limits, the decoders' cost checks, decode, scale and
// pack, to `shown` when given, else to fit max_width x 340. Writes the refusal and
// decode-failure log lines.
std::optional<CanvasImage> load_canvas_image(const std::string& path, int max_width,
                                             std::optional<ImageSize> shown = std::nullopt);
