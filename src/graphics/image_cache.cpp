#include "graphics/image_cache.h"

#include <sys/stat.h>

#include <cstdio>

#include "graphics/canvas.h"
#include "graphics/image_decode.h"

namespace {

// At most `limit` bytes (the size the metadata gave), so a file that grew since cannot take
// more memory than the size limit allows.
std::optional<std::vector<std::uint8_t>> read_bytes(const std::string& path, std::uint64_t limit) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return std::nullopt;
    std::vector<std::uint8_t> bytes(limit);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), in);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) return std::nullopt;
    bytes.resize(got);
    return bytes;
}

}  // namespace

std::optional<CanvasImage> load_canvas_image(const std::string& path, int max_width) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    const auto file_size = static_cast<std::uint64_t>(info.st_size);
    if (file_size < IMAGE_MIN_FILE_BYTES || file_size > IMAGE_MAX_FILE_BYTES) {
        std::fprintf(stderr, "[Canvas] Image '%s' rejected: file size %llu bytes\n", path.c_str(),
                     static_cast<unsigned long long>(file_size));
        return std::nullopt;
    }

    const auto format = image_format_for_path(path);
    if (!format) return std::nullopt;
    const auto bytes = read_bytes(path, file_size);
    if (!bytes) return std::nullopt;
    const auto size = read_image_size(*format, *bytes);
    if (!size) return std::nullopt;
    if (size->width < 1 || size->width > IMAGE_MAX_SIDE || size->height < 1 || size->height > IMAGE_MAX_SIDE) {
        std::fprintf(stderr, "[Canvas] Image '%s' rejected: dimensions %ux%u\n", path.c_str(), size->width,
                     size->height);
        return std::nullopt;
    }

    auto decoded = decode_image(*format, *bytes);
    if (!decoded) {
        std::fprintf(stderr, "[Canvas] Failed to decode image '%s': %s\n", path.c_str(), decoded.error.c_str());
        return std::nullopt;
    }
    // The decoded size, not the header's, is what the pixels really hold.
    const ImageSize target = fit_image_size({decoded->width, decoded->height}, max_width, IMAGE_MAX_HEIGHT);
    CanvasImage image;
    image.pixels = scale_and_pack(*decoded, target);
    image.width = target.width;
    image.height = target.height;
    return image;
}

const CanvasImage* canvas_image(ImageCache& cache, const std::string& path, int max_width) {
    // The first successful load fixes the size; later widths are not looked at.
    if (auto hit = cache.entries.find(path); hit != cache.entries.end()) return &hit->second;
    // Room is made before the file is looked at, so even a failing load costs an entry.
    if (cache.entries.size() >= IMAGE_CACHE_CAPACITY) cache.entries.erase(cache.entries.begin());
    auto image = load_canvas_image(path, max_width);
    if (!image) return nullptr;
    return &cache.entries.insert_or_assign(path, std::move(*image)).first->second;
}

const CanvasImage* canvas_image(Canvas& canvas, const std::string& path, int max_width) {
    return canvas_image(canvas.image_cache, path, max_width);
}
