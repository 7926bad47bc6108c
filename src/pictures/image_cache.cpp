/*
 * Keeps decoded pictures in a most-recently-used list bounded by pixel bytes, with a map from path
 * to list position, plus a record of what each path came to that outlives its pixels. canvas_image
 * returns pixels and moves a hit to the front; on a miss it queues the path unless it failed
 * before. take_wanted_pictures moves queued paths into `decoding`, and store_picture ends that
 * decode with pixels or a failure. Loading runs read_picture_file (size limits, whole read) and
 * then load_picture_bytes (format, header dimensions, decoder refusal, decode, scale). Running out
 * of memory while reading or decoding becomes a Rejected failure, not a crash.
 */
#include "pictures/image_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <new>


namespace {

// At most `limit` bytes (the size the metadata gave), so a file that grew since cannot take
// more memory than the size limit allows.
std::optional<std::vector<std::uint8_t>> read_bytes(const std::string& path, std::uint64_t limit) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return std::nullopt;
    // The buffer is sized to the stat size up front, which may throw bad_alloc (caught by
    // read_picture_file); a file that shrank since is trimmed to `got` below.
    std::vector<std::uint8_t> bytes(limit);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), in);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    // A read error drops what was read, while a short read at end of file is kept.
    if (failed) return std::nullopt;
    bytes.resize(got);
    return bytes;
}

PictureLoad rejected(std::string reason) { return failed_picture(PictureFailure::Kind::Rejected, std::move(reason)); }

std::size_t pixel_bytes(const CanvasImage& image) { return image.pixels.size() * sizeof(std::uint32_t); }

// Requires a non-empty list. The picture's outcome stays, so its size is still known when it is
// asked for again.
void drop_least_recent(ImageCache& cache) {
    const ImageCache::Entry& last = cache.recent.back();
    cache.pixel_bytes -= pixel_bytes(last.second);
    cache.entries.erase(last.first);
    cache.recent.pop_back();
}

bool is_wanted(const ImageCache& cache, const std::string& path) {
    // A path counts as wanted while queued or while its decode runs, so it is asked for once until
    // store_picture erases it from `decoding`.
    return cache.decoding.count(path) != 0 ||
           std::any_of(cache.wanted.begin(), cache.wanted.end(),
                       [&path](const WantedPicture& wanted) { return wanted.path == path; });
}

PictureLoad decode_and_scale(const std::vector<std::uint8_t>& bytes, PictureFormat format, int max_width,
                             std::optional<PictureSize> shown) {
    auto decoded = decode_picture(format, bytes);
    if (!decoded) {
        // Running out of memory is reported as a refusal naming the bound; any other decoder
        // failure is Undecodable with the decoder's own text.
        if (decode_ran_out_of_memory()) return rejected(decode_memory_text(decode_memory_bound()));
        return failed_picture(PictureFailure::Kind::Undecodable, decoded.error);
    }
    // The decoded size, not the header's, is what the pixels really hold.
    const PictureSize target = shown.value_or(fit_picture_size({decoded->width, decoded->height}, max_width, PICTURE_MAX_HEIGHT));
    CanvasImage image;
    image.pixels = scale_and_pack(*decoded, target);
    image.width = target.width;
    image.height = target.height;
    return PictureLoad{std::move(image), {}};
}

}  // namespace

PictureInfo picture_info(const ImageCache& cache, const std::string& path) {
    const auto known = cache.outcomes.find(path);
    if (known == cache.outcomes.end()) return PictureInfo{};
    if (!known->second) return PictureInfo{PictureStatus::Failed, {}};
    return PictureInfo{PictureStatus::Sized, *known->second};
}

const CanvasImage* store_canvas_image(ImageCache& cache, const std::string& path, CanvasImage image) {
    // Forgetting first keeps pixel_bytes from counting a replaced image twice and drops its list
    // entry.
    forget_picture(cache, path);
    const std::size_t bytes = pixel_bytes(image);
    while (!cache.recent.empty() && cache.pixel_bytes + bytes > IMAGE_CACHE_BYTES) drop_least_recent(cache);
    cache.outcomes[path] = PictureSize{image.width, image.height};
    cache.recent.emplace_front(path, std::move(image));
    // List iterators stay valid across splices and other erasures, so the map may hold them.
    cache.entries[path] = cache.recent.begin();
    cache.pixel_bytes += bytes;
    return &cache.recent.front().second;
}

void store_picture(ImageCache& cache, const std::string& path, PictureLoad load) {
    // The decode ends whatever it came to, so a Stopped or Postponed picture is asked for again at
    // the next canvas_image miss.
    cache.decoding.erase(path);
    if (load.image) {
        store_canvas_image(cache, path, std::move(*load.image));
    } else if (is_verdict(load)) {
        forget_picture(cache, path);
        cache.outcomes[path] = std::nullopt;
    }
}

std::optional<PictureLoad> read_picture_file(const std::string& path, std::vector<std::uint8_t>& bytes) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return failed_picture(PictureFailure::Kind::Unreadable);
    const auto file_size = static_cast<std::uint64_t>(info.st_size);
    // A 99-byte or 2,500,001-byte file is refused with its size in the reason.
    if (file_size < PICTURE_MIN_FILE_BYTES || file_size > PICTURE_MAX_FILE_BYTES) {
        return rejected("file size " + std::to_string(file_size) + " bytes");
    }
    try {
        auto read = read_bytes(path, file_size);
        if (!read) return failed_picture(PictureFailure::Kind::Unreadable);
        bytes = std::move(*read);
        // No load means success: `bytes` now holds the file.
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return rejected(decode_memory_text(decode_memory_bound()));
    }
}

PictureLoad load_picture_bytes(const std::vector<std::uint8_t>& bytes, int max_width, std::optional<PictureSize> shown) {
    try {
        const auto format = picture_format_of(bytes);
        if (!format) return rejected("not a PNG, JPEG or WebP picture");
        const auto size = read_picture_size(*format, bytes);
        if (!size) return failed_picture(PictureFailure::Kind::Unreadable);
        // Header dimensions of 0 or over 2048 on either side, such as 2049x10, are refused before
        // any decoding.
        if (size->width < 1 || size->width > PICTURE_MAX_SIDE || size->height < 1 || size->height > PICTURE_MAX_SIDE) {
            return rejected("dimensions " + std::to_string(size->width) + "x" + std::to_string(size->height));
        }
        if (const auto refusal = decode_refusal(*format, bytes)) return rejected(*refusal);
        return decode_and_scale(bytes, *format, max_width, shown);
    } catch (const std::bad_alloc&) {
        // Only where the memory of a decode is bounded (a decoding child) can this happen.
        return rejected(decode_memory_text(decode_memory_bound()));
    }
}

PictureLoad load_picture(const std::string& path, int max_width, std::optional<PictureSize> shown) {
    std::vector<std::uint8_t> bytes;
    // A failed read is returned as it is; otherwise the bytes go on to decoding.
    if (auto failed = read_picture_file(path, bytes)) return std::move(*failed);
    return load_picture_bytes(bytes, max_width, shown);
}

void log_picture_failure(const std::string& path, const PictureFailure& failure) {
    switch (failure.kind) {
        case PictureFailure::Kind::Rejected:
            std::fprintf(stderr, "[Canvas] Image '%s' rejected: %s\n", path.c_str(), failure.reason.c_str());
            break;
        case PictureFailure::Kind::Undecodable:
            std::fprintf(stderr, "[Canvas] Failed to decode image '%s': %s\n", path.c_str(), failure.reason.c_str());
            break;
        case PictureFailure::Kind::Unreadable:
        case PictureFailure::Kind::Stopped:
        case PictureFailure::Kind::Postponed: break;
    }
}

void want_picture(ImageCache& cache, const std::string& path, int max_width, std::optional<PictureSize> shown) {
    if (is_wanted(cache, path)) return;
    cache.wanted.push_back(WantedPicture{path, max_width, shown});
}

std::vector<WantedPicture> take_wanted_pictures(ImageCache& cache, std::size_t most) {
    // `most` is clamped to the queue's length; zero takes nothing.
    const auto end = cache.wanted.begin() + static_cast<std::ptrdiff_t>(std::min(most, cache.wanted.size()));
    std::vector<WantedPicture> taken(std::make_move_iterator(cache.wanted.begin()), std::make_move_iterator(end));
    cache.wanted.erase(cache.wanted.begin(), end);
    for (const WantedPicture& wanted : taken) cache.decoding.insert(wanted.path);
    return taken;
}

const CanvasImage* canvas_image(ImageCache& cache, const std::string& path, int max_width) {
    if (auto hit = cache.entries.find(path); hit != cache.entries.end()) {
        // The hit moves to the front without invalidating the iterator the map holds.
        cache.recent.splice(cache.recent.begin(), cache.recent, hit->second);
        return &hit->second->second;
    }
    const PictureInfo info = picture_info(cache, path);
    // A failed path is never asked for again; a sized one is asked for at its recorded size, an
    // unknown one to fit max_width.
    if (info.status != PictureStatus::Failed) {
        want_picture(cache, path, max_width,
                     info.status == PictureStatus::Sized ? std::optional<PictureSize>(info.size) : std::nullopt);
    }
    return nullptr;
}

bool picture_failed(const ImageCache& cache, const std::string& path) {
    return picture_info(cache, path).status == PictureStatus::Failed;
}

void forget_picture(ImageCache& cache, const std::string& path) {
    cache.outcomes.erase(path);
    const auto hit = cache.entries.find(path);
    if (hit == cache.entries.end()) return;
    // The bytes are subtracted before erase destroys the image they are measured from.
    cache.pixel_bytes -= pixel_bytes(hit->second->second);
    cache.recent.erase(hit->second);
    cache.entries.erase(hit);
}
