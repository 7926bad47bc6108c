#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pictures/picture_decode.h"
#include "base/run_hash.h"

// A decoded picture, already scaled for the reader column, ready to be blended into the back buffer.
struct CanvasImage {
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, width x height, row-major
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const CanvasImage&) const = default;
};

// Decoded pixels kept at once: every picture of a page full of large ones (each at most the
// column's width and 340 rows).
inline constexpr std::size_t IMAGE_CACHE_BYTES = 32u << 20;
inline constexpr std::uint64_t PICTURE_MIN_FILE_BYTES = 100;
inline constexpr std::uint64_t PICTURE_MAX_FILE_BYTES = 2'500'000;
inline constexpr std::uint32_t PICTURE_MAX_SIDE = 2048;
inline constexpr int PICTURE_MAX_HEIGHT = 340;

// Why a picture file cannot be shown.
struct PictureFailure {
    enum class Kind : std::uint8_t {
        Unreadable,   // missing, unreadable, or a header that cannot be read: not logged
        Rejected,     // refused before or while decoding: "[Canvas] Image '...' rejected: ..."
        Undecodable,  // the decoder's own failure: "[Canvas] Failed to decode image '...': ..."
        Stopped,      // no one wants it any more: not a fault of the picture, not logged
        Postponed,    // no decoder could be started now: not a fault of the picture, asked for again
    };
    Kind kind = Kind::Unreadable;
    std::string reason;
    bool operator==(const PictureFailure&) const = default;
};

// What loading a picture file came to: its pixels, or why there are none.
struct PictureLoad {
    std::optional<CanvasImage> image;
    PictureFailure failure{};
    bool operator==(const PictureLoad&) const = default;
};

// Whether a load says what the picture comes to: its pixels, or a failure of its own (work called
// off, or no decoder to be had now, says nothing of the picture).
inline bool is_verdict(const PictureLoad& load) {
    return load.image || (load.failure.kind != PictureFailure::Kind::Stopped &&
                          load.failure.kind != PictureFailure::Kind::Postponed);
}

// A load that came to no picture, for `reason`.
inline PictureLoad failed_picture(PictureFailure::Kind kind, std::string reason = {}) {
    return PictureLoad{std::nullopt, PictureFailure{kind, std::move(reason)}};
}

// File paths hashed with the run's seed, like the glyph cache's keys.
struct PicturePathHash {
    std::size_t operator()(const std::string& path) const noexcept {
        return seeded_hash(std::hash<std::string_view>{}(path));
    }
};

// A picture that drawing or layout needs and the cache has no pixels for: the shell has it
// decoded away from the frame loop (see isolated_decode.h).
struct WantedPicture {
    std::string path;
    int max_width = 0;
    std::optional<PictureSize> shown;  // the size it was first shown at, when it was
    bool operator==(const WantedPicture&) const = default;
};

// Pictures by local file path (compared byte for byte). Nothing here decodes: pixels come from
// decodes run elsewhere and are stored with `store_picture`.
struct ImageCache {
    using Entry = std::pair<std::string, CanvasImage>;
    // Decoded pictures, the most recently used first; the least recently used make room once
    // their pixels pass IMAGE_CACHE_BYTES.
    std::list<Entry> recent;
    std::unordered_map<std::string, std::list<Entry>::iterator, PicturePathHash> entries;
    std::size_t pixel_bytes = 0;
    // What each file came to when it was first loaded: the size it is shown at, or none when it
    // cannot be shown. Kept after its pixels make room, so that laying a page out again decodes
    // nothing, a picture decoded again keeps its size (nothing on the page moves), and a failure
    // is neither tried nor logged again until it is forgotten.
    std::unordered_map<std::string, std::optional<PictureSize>, PicturePathHash> outcomes;
    // Asked for since the shell last took them, and being decoded now: a picture is asked for
    // once until its decode ends.
    std::vector<WantedPicture> wanted;
    std::unordered_set<std::string, PicturePathHash> decoding;
    // Drawing met a page laid out while one of its pictures was not decoded yet that has been
    // since (a page restored from the page cache): the page is laid out again.
    bool layout_outdated = false;
};

// What the cache knows of a picture file.
enum class PictureStatus { Unknown, Failed, Sized };
struct PictureInfo {
    PictureStatus status = PictureStatus::Unknown;
    PictureSize size{};  // with Sized: the size it is shown at
};
PictureInfo picture_info(const ImageCache& cache, const std::string& path);

// The decoded picture at `path`, or none. A picture that was shown but whose pixels made room
// is asked for again (at its first size), as is one never loaded (to fit max_width x 340); it
// shows once its decode is stored. The pointer stays valid until the cache next changes.
const CanvasImage* canvas_image(ImageCache& cache, const std::string& path, int max_width);

// Asks for the picture at `path` to be decoded, unless it is asked for or being decoded already.
void want_picture(ImageCache& cache, const std::string& path, int max_width, std::optional<PictureSize> shown);
// At most `most` of the pictures asked for, the earliest first; each is counted as being decoded
// from now on.
std::vector<WantedPicture> take_wanted_pictures(ImageCache& cache, std::size_t most);

// Keeps a decoded picture under `path` as if it had been loaded from there.
const CanvasImage* store_canvas_image(ImageCache& cache, const std::string& path, CanvasImage image);
// Keeps what a decode of `path` came to: its pixels, or that it cannot be shown. Its decode, if
// one was counted, has ended. A decode that was stopped or could not start leaves what
// the cache knew.
void store_picture(ImageCache& cache, const std::string& path, PictureLoad load);

// Whether the picture at `path` was loaded and could not be shown.
bool picture_failed(const ImageCache& cache, const std::string& path);

// Drops all the cache knows of `path`, for a file fetched anew.
void forget_picture(ImageCache& cache, const std::string& path);

// One uncached load in this process: size and dimension limits, the decoders' cost checks,
// decode, scale and pack, to `shown` when given, else to fit max_width x 340. Nothing is logged:
// see log_picture_failure. The program itself loads pictures only through load_picture_isolated.
PictureLoad load_picture(const std::string& path, int max_width, std::optional<PictureSize> shown = std::nullopt);
// Its two halves: the file read whole within the size limits into `bytes` (none), or why it
// cannot be shown; then everything after, which touches no file.
std::optional<PictureLoad> read_picture_file(const std::string& path, std::vector<std::uint8_t>& bytes);
PictureLoad load_picture_bytes(const std::vector<std::uint8_t>& bytes, int max_width, std::optional<PictureSize> shown);

// Writes the log line of a failure that has one (refused or undecodable).
void log_picture_failure(const std::string& path, const PictureFailure& failure);
