// The one home of the stb_image and stb_image_resize implementations.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// How far the PNG decoder may grow its buffer of unpacked data, for the decode running on this
// thread (unlimited outside PNG decodes), and whether it was stopped there.
thread_local std::size_t unpacked_room = SIZE_MAX;
thread_local bool unpacked_overflowed = false;
// Whether an allocation of the decode running on this thread failed: where memory is bounded, a
// picture that needs more than the bound.
thread_local bool allocation_failed = false;

void* noted(void* p) {
    if (p == nullptr) allocation_failed = true;
    return p;
}

// The decoder grows two buffers with realloc: the packed image data, once and from nothing when
// the data chunks come joined (see png_with_joined_data), and the unpacked data, which it doubles
// whenever more comes than it made room for. That growth stops at `unpacked_room`: the decode
// then fails before unpacking any further.
void* bounded_realloc(void* p, std::size_t size) {
    if (p != nullptr && size > unpacked_room) {
        unpacked_overflowed = true;
        return nullptr;
    }
    return noted(std::realloc(p, size));
}

}  // namespace

// On corrupt input stb_image copies zero bytes from a null buffer and over-shifts its JPEG bit
// buffer; both only yield garbage bits, never a bad memory access, but the sanitizer build would
// stop on them, so those two checks are off inside the decoder.
#ifdef __clang__
#pragma clang attribute push(__attribute__((no_sanitize("nonnull-attribute", "shift"))), apply_to = function)
#endif
// The JPEG decoder does not clear its state, and a scan may name a Huffman table no segment
// defined; zeroed memory makes such a table decode as zeros instead of reading stray indexes.
#define STBI_MALLOC(size) noted(std::calloc(1, size))
#define STBI_REALLOC(p, size) bounded_realloc(p, size)
#define STBI_FREE(p) std::free(p)
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb_image.h>
#ifdef __clang__
#pragma clang attribute pop
#endif
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>

#include "pictures/picture_decode.h"
#include "pictures/jpeg_check.h"
#include "pictures/png_check.h"

#include <webp/decode.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

bool starts_with(const std::vector<std::uint8_t>& bytes, std::size_t at, std::string_view magic) {
    return bytes.size() >= at + magic.size() && std::memcmp(bytes.data() + at, magic.data(), magic.size()) == 0;
}

const char* webp_status_text(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
        case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
        case VP8_STATUS_BITSTREAM_ERROR: return "corrupt bitstream";
        case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
        case VP8_STATUS_SUSPENDED: return "decoding suspended";
        case VP8_STATUS_USER_ABORT: return "decoding aborted";
        case VP8_STATUS_NOT_ENOUGH_DATA: return "not enough data";
        default: return "corrupt bitstream";
    }
}

RgbaPicture owned(std::uint8_t* pixels, int width, int height, void (*release)(void*)) {
    RgbaPicture image;
    image.bytes = std::unique_ptr<std::uint8_t, DecoderRelease>(pixels, DecoderRelease{release});
    image.width = static_cast<std::uint32_t>(width);
    image.height = static_cast<std::uint32_t>(height);
    return image;
}

Result<RgbaPicture> webp_failure(VP8StatusCode status) {
    if (status == VP8_STATUS_OUT_OF_MEMORY) allocation_failed = true;
    return Result<RgbaPicture>::fail(std::string("WebP: ") + webp_status_text(status));
}

// Decoded into a buffer of our own, so that a decode that runs out of memory says so.
Result<RgbaPicture> decode_webp(const std::vector<std::uint8_t>& bytes) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return webp_failure(VP8_STATUS_INVALID_PARAM);
    VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &config.input);
    if (status != VP8_STATUS_OK) return webp_failure(status);
    const int width = config.input.width;
    const int height = config.input.height;
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const std::size_t size = stride * static_cast<std::size_t>(height);
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(size));
    if (pixels == nullptr) return webp_failure(VP8_STATUS_OUT_OF_MEMORY);
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels;
    config.output.u.RGBA.stride = static_cast<int>(stride);
    config.output.u.RGBA.size = size;
    status = WebPDecode(bytes.data(), bytes.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        std::free(pixels);
        return webp_failure(status);
    }
    return Result<RgbaPicture>::ok(owned(pixels, width, height, std::free));
}

// The format was told by the signature, and stb_image tells it the same way.
Result<RgbaPicture> decode_stb(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return Result<RgbaPicture>::fail("file too large");
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                                            &channels, 4);
    if (pixels == nullptr) {
        const char* reason = stbi_failure_reason();
        return Result<RgbaPicture>::fail(reason != nullptr ? reason : "no reason given");
    }
    return Result<RgbaPicture>::ok(owned(pixels, width, height, stbi_image_free));
}

// Holds the PNG decoder's unpacked data to its room for one decode.
class UnpackedRoom {
public:
    explicit UnpackedRoom(std::uint64_t room) {
        unpacked_room = static_cast<std::size_t>(std::min<std::uint64_t>(room, SIZE_MAX));
        unpacked_overflowed = false;
    }
    ~UnpackedRoom() { unpacked_room = SIZE_MAX; }
    UnpackedRoom(const UnpackedRoom&) = delete;
    UnpackedRoom& operator=(const UnpackedRoom&) = delete;
    bool overflowed() const { return unpacked_overflowed; }
};

Result<RgbaPicture> decode_png(const std::vector<std::uint8_t>& bytes) {
    const auto header = read_png_header(bytes);
    if (!header) return decode_stb(bytes);  // the decoder says what is wrong
    const std::vector<std::uint8_t> joined = png_with_joined_data(bytes);
    const UnpackedRoom room(png_unpacked_room(*header));
    auto image = decode_stb(joined);
    if (!image && room.overflowed()) {
        return Result<RgbaPicture>::fail("image data unpacks past the " + std::to_string(png_unpacked_bytes(*header)) +
                                       " bytes its header declares");
    }
    return image;
}

}  // namespace

std::optional<PictureFormat> picture_format_of(const std::vector<std::uint8_t>& bytes) {
    if (starts_with(bytes, 0, "\x89PNG\r\n\x1a\n")) return PictureFormat::Png;
    if (starts_with(bytes, 0, "\xFF\xD8")) return PictureFormat::Jpeg;
    if (starts_with(bytes, 0, "RIFF") && starts_with(bytes, 8, "WEBP")) return PictureFormat::Webp;
    return std::nullopt;
}

std::optional<PictureSize> read_picture_size(PictureFormat format, const std::vector<std::uint8_t>& bytes) {
    if (picture_format_of(bytes) != format) return std::nullopt;
    if (format == PictureFormat::Jpeg && !jpeg_huffman_tables_fit(bytes)) return std::nullopt;
    int width = 0;
    int height = 0;
    if (format == PictureFormat::Webp) {
        if (!WebPGetInfo(bytes.data(), bytes.size(), &width, &height)) return std::nullopt;
    } else {
        int channels = 0;
        if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels)) {
            return std::nullopt;
        }
    }
    if (width < 0 || height < 0) return std::nullopt;
    return PictureSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

std::optional<std::string> decode_refusal(PictureFormat format, const std::vector<std::uint8_t>& bytes) {
    switch (format) {
        case PictureFormat::Png: return png_refusal(bytes, PICTURE_DECODE_MEMORY_LIMIT);
        case PictureFormat::Jpeg: return jpeg_refusal(bytes, PICTURE_DECODE_MEMORY_LIMIT);
        case PictureFormat::Webp: return std::nullopt;
    }
    return std::nullopt;
}

namespace {

std::uint64_t memory_bound = DECODE_CHILD_MEMORY;

Result<RgbaPicture> decode_by_format(PictureFormat format, const std::vector<std::uint8_t>& bytes) {
    switch (format) {
        case PictureFormat::Png: return decode_png(bytes);
        case PictureFormat::Jpeg: return decode_stb(bytes);
        case PictureFormat::Webp: return decode_webp(bytes);
    }
    return decode_stb(bytes);
}

}  // namespace

std::uint64_t decode_memory_bound() { return memory_bound; }

void set_decode_memory_bound(std::uint64_t bytes) { memory_bound = bytes; }

std::string decode_memory_text(std::uint64_t bytes) {
    return "decoding needs more than " + std::to_string(bytes >> 20) + " MiB";
}

bool decode_ran_out_of_memory() { return allocation_failed; }

Result<RgbaPicture> decode_picture(PictureFormat format, const std::vector<std::uint8_t>& bytes) {
    allocation_failed = false;
    // A decoder whose allocation fails may report any failure (libwebp often says its bitstream
    // is corrupt); the allocator's own ENOMEM tells the truth.
    errno = 0;
    Result<RgbaPicture> image = decode_by_format(format, bytes);
    if (!image && errno == ENOMEM) allocation_failed = true;
    return image;
}

PictureSize fit_picture_size(PictureSize size, int max_width, int max_height) {
    const float scale = std::min({static_cast<float>(max_width) / static_cast<float>(size.width),
                                  static_cast<float>(max_height) / static_cast<float>(size.height), 1.0f});
    auto side = [scale](std::uint32_t length) {
        const float scaled = static_cast<float>(length) * scale;
        return scaled < 1.0f ? 1u : static_cast<std::uint32_t>(scaled);
    };
    return PictureSize{side(size.width), side(size.height)};
}

std::vector<std::uint32_t> scale_and_pack(const RgbaPicture& image, PictureSize target) {
    const std::uint8_t* rgba = image.bytes.get();
    std::vector<std::uint8_t> scaled;
    if (target.width != image.width || target.height != image.height) {
        scaled.resize(static_cast<std::size_t>(target.width) * target.height * 4);
        // A box filter is a plain average of the covered source pixels: cheap and free of ringing.
        stbir_resize_uint8_generic(rgba, static_cast<int>(image.width), static_cast<int>(image.height), 0,
                                   scaled.data(), static_cast<int>(target.width), static_cast<int>(target.height), 0,
                                   4, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_BOX,
                                   STBIR_COLORSPACE_LINEAR, nullptr);
        rgba = scaled.data();
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(target.width) * target.height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint8_t* p = rgba + i * 4;
        pixels[i] = static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[0]) << 16 |
                    static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    }
    return pixels;
}
