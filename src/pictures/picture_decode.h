#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

enum class PictureFormat { Png, Jpeg, Webp };

// The format of a picture file from its signature, whatever its name says (servers send any
// format under any address); none for anything else.
std::optional<PictureFormat> picture_format_of(const std::vector<std::uint8_t>& bytes);

struct PictureSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PictureSize&) const = default;
};

// Width and height from the header alone; none when the bytes are not a picture of that format.
std::optional<PictureSize> read_picture_size(PictureFormat format, const std::vector<std::uint8_t>& bytes);

// The most memory decoding one picture may take: a 2048 x 2048 progressive colour JPEG or
// interlaced RGBA PNG fits, a 16-bit RGBA one of that size does not.
inline constexpr std::uint64_t PICTURE_DECODE_MEMORY_LIMIT = 64u << 20;

// The memory a decoding child may take beyond what it starts with: the costliest picture the
// checks let through (PICTURE_DECODE_MEMORY_LIMIT; the real ones measured need 57 to 64 MiB of
// address space), its file and its scaled copy, with room for the allocator. The checks cannot
// see every cost (a lossless WebP's coding groups, for one); this bound holds whatever the bytes
// say. With the program and the host that forks the children, it keeps the program's processes
// within 128 MB.
inline constexpr std::uint64_t DECODE_CHILD_MEMORY = 72u << 20;

// The memory bound of the decodes of this process: DECODE_CHILD_MEMORY, or what its decoding
// child was given.
std::uint64_t decode_memory_bound();
void set_decode_memory_bound(std::uint64_t bytes);

// The reason given for a picture whose decode needed more than `bytes`.
std::string decode_memory_text(std::uint64_t bytes);

// Why this picture must not reach its decoder, or none: what it declares would take more than
// PICTURE_DECODE_MEMORY_LIMIT or far more time than a picture needs (see png_check.h and
// jpeg_check.h). WebP pictures need nothing beyond the dimension limit: libwebp's memory and time
// follow from the pixel count.
std::optional<std::string> decode_refusal(PictureFormat format, const std::vector<std::uint8_t>& bytes);

// Gives a decoder's buffer back to that decoder.
struct DecoderRelease {
    void (*release)(void*) = nullptr;
    void operator()(std::uint8_t* p) const { release(p); }
};

// 8-bit RGBA pixels, row-major, 4 bytes per pixel, as the decoder returned them (not copied: for
// a large picture a copy would cost as much again).
struct RgbaPicture {
    std::unique_ptr<std::uint8_t, DecoderRelease> bytes;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The whole picture, or the decoder's own error text; a PNG whose data unpacks past what its
// header declares (see png_unpacked_room) is stopped there and says so. Callers check
// `decode_refusal` first.
Result<RgbaPicture> decode_picture(PictureFormat format, const std::vector<std::uint8_t>& bytes);

// Whether the last decode_picture on this thread failed for want of memory (never the case where
// memory is not bounded, short of the whole program running out).
bool decode_ran_out_of_memory();

// The size a picture is shown at: never enlarged, at most max_width wide and max_height high,
// aspect ratio kept, at least 1 x 1.
PictureSize fit_picture_size(PictureSize size, int max_width, int max_height);

// Averages the picture down to `target` (a copy when the size already matches) and packs each
// pixel as 0xAARRGGBB.
std::vector<std::uint32_t> scale_and_pack(const RgbaPicture& image, PictureSize target);
