/*
 * Loads local picture files into decoded, column-scaled pixels and keeps them in a cache bounded
 * by pixel bytes. load_canvas_image checks file size, format, header dimensions and the decoder's
 * cost checks before decoding, then scales to a remembered or fitted size. The cache pairs a
 * most-recent-first list with a map from path to list iterator and a running pixel_bytes total,
 * plus an outcomes map that outlives eviction. canvas_image looks in entries, then outcomes, then
 * loads and stores; forget_image clears both maps so the path is tried anew.
 */
#include "graphics/image_cache.h"

#include <sys/stat.h>

#include <cstdio>

#include "graphics/canvas.h"

namespace {

// At most `limit` bytes (the size the metadata gave), so a file that grew since cannot take
// more memory than the size limit allows.
std::optional<std::vector<std::uint8_t>> read_bytes(const std::string& path, std::uint64_t limit) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return std::nullopt;
    // The buffer never grows past the stat size; if the file shrank, the resize below trims it to
    // what was actually read.
    std::vector<std::uint8_t> bytes(limit);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), in);
    // The error flag is read before fclose, since the stream cannot be queried afterwards.
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) return std::nullopt;
    bytes.resize(got);
    return bytes;
}

void log_rejected(const std::string& path, const std::string& why) {
    std::fprintf(stderr, "[Canvas] Image '%s' rejected: %s\n", path.c_str(), why.c_str());
}

std::size_t pixel_bytes(const CanvasImage& image) { return image.pixels.size() * sizeof(std::uint32_t); }

void drop_least_recent(ImageCache& cache) {
    // The back of the list is the least recently used; the map entry is erased through last.first
    // before pop_back destroys that string.
    const ImageCache::Entry& last = cache.recent.back();
    cache.pixel_bytes -= pixel_bytes(last.second);
    cache.entries.erase(last.first);
    cache.recent.pop_back();
}

}  // namespace

const CanvasImage* store_canvas_image(ImageCache& cache, const std::string& path, CanvasImage image) {
    // Removing any earlier entry first keeps one list node per path and takes its old pixels out
    // of the total.
    forget_image(cache, path);
    const std::size_t bytes = pixel_bytes(image);
    while (!cache.recent.empty() && cache.pixel_bytes + bytes > IMAGE_CACHE_BYTES) drop_least_recent(cache);
    cache.outcomes[path] = ImageSize{image.width, image.height};
    cache.recent.emplace_front(path, std::move(image));
    cache.entries[path] = cache.recent.begin();
    cache.pixel_bytes += bytes;
    return &cache.recent.front().second;
}

std::optional<CanvasImage> load_canvas_image(const std::string& path, int max_width, std::optional<ImageSize> shown) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    const auto file_size = static_cast<std::uint64_t>(info.st_size);
    // Files outside the byte limits are refused before any read.
    if (file_size < IMAGE_MIN_FILE_BYTES || file_size > IMAGE_MAX_FILE_BYTES) {
        log_rejected(path, "file size " + std::to_string(file_size) + " bytes");
        return std::nullopt;
    }

    const auto bytes = read_bytes(path, file_size);
    if (!bytes) return std::nullopt;
    const auto format = image_format_of(*bytes);
    if (!format) {
        log_rejected(path, "not a PNG, JPEG or WebP picture");
        return std::nullopt;
    }
    const auto size = read_image_size(*format, *bytes);
    if (!size) return std::nullopt;
    // These limits use the header's size, checked before decoding.
    if (size->width < 1 || size->width > IMAGE_MAX_SIDE || size->height < 1 || size->height > IMAGE_MAX_SIDE) {
        log_rejected(path, "dimensions " + std::to_string(size->width) + "x" + std::to_string(size->height));
        return std::nullopt;
    }
    // A refusal text from the cost checks is logged as the reason and nothing is decoded.
    if (const auto refusal = decode_refusal(*format, *bytes)) {
        log_rejected(path, *refusal);
        return std::nullopt;
    }

    auto decoded = decode_image(*format, *bytes);
    if (!decoded) {
        std::fprintf(stderr, "[Canvas] Failed to decode image '%s': %s\n", path.c_str(), decoded.error.c_str());
        return std::nullopt;
    }
    // The decoded size, not the header's, is what the pixels really hold.
    const ImageSize target = shown.value_or(fit_image_size({decoded->width, decoded->height}, max_width, IMAGE_MAX_HEIGHT));
    CanvasImage image;
    image.pixels = scale_and_pack(*decoded, target);
    image.width = target.width;
    image.height = target.height;
    return image;
}

const CanvasImage* canvas_image(ImageCache& cache, const std::string& path, int max_width) {
    if (auto hit = cache.entries.find(path); hit != cache.entries.end()) {
        // splice moves the node without invalidating iterators, so the entries map stays correct.
        cache.recent.splice(cache.recent.begin(), cache.recent, hit->second);
        return &hit->second->second;
    }
    const auto known = cache.outcomes.find(path);
    // A recorded failure returns null without touching the file or logging again.
    if (known != cache.outcomes.end() && !known->second) return nullptr;
    // Decoded again after making room: the size of the first load stays.
    auto image = load_canvas_image(path, max_width, known != cache.outcomes.end() ? known->second : std::nullopt);
    if (!image) {
        cache.outcomes[path] = std::nullopt;
        return nullptr;
    }
    return store_canvas_image(cache, path, std::move(*image));
}

const CanvasImage* canvas_image(Canvas& canvas, const std::string& path, int max_width) {
    return canvas_image(canvas.image_cache, path, max_width);
}

std::optional<ImageSize> canvas_image_size(ImageCache& cache, const std::string& path, int max_width) {
    // Answers from outcomes even after the pixels were evicted, so relayout decodes nothing.
    if (const auto known = cache.outcomes.find(path); known != cache.outcomes.end()) return known->second;
    const CanvasImage* image = canvas_image(cache, path, max_width);
    if (image == nullptr) return std::nullopt;
    return ImageSize{image->width, image->height};
}

std::optional<ImageSize> canvas_image_size(Canvas& canvas, const std::string& path, int max_width) {
    return canvas_image_size(canvas.image_cache, path, max_width);
}

bool image_failed(const ImageCache& cache, const std::string& path) {
    const auto known = cache.outcomes.find(path);
    return known != cache.outcomes.end() && !known->second;
}

void forget_image(ImageCache& cache, const std::string& path) {
    // Outcomes go even when no pixels are cached, so a recorded failure is retried next time.
    cache.outcomes.erase(path);
    const auto hit = cache.entries.find(path);
    if (hit == cache.entries.end()) return;
    cache.pixel_bytes -= pixel_bytes(hit->second->second);
    cache.recent.erase(hit->second);
    cache.entries.erase(hit);
}
