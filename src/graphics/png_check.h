#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Whether every chunk of this PNG file fits in the file. The decoder reserves room for a data
// chunk from its declared length before reading it, so a 100-byte file declaring a 2 GB chunk
// would make it reserve 2 GB; such files must not reach it.
bool png_chunks_fit(const std::vector<std::uint8_t>& bytes);

// What the header chunk declares.
struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t depth = 0;   // bits per sample: 1, 2, 4, 8 or 16
    std::uint8_t colour = 0;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    bool interlaced = false;
};

// The header chunk (after an optional Apple "CgBI" chunk, as the decoder allows); none when the
// file does not start with one.
std::optional<PngHeader> read_png_header(const std::vector<std::uint8_t>& bytes);

// The unpacked size of the image data the header declares: every row of every interlace pass
// with its filter byte.
std::uint64_t png_unpacked_bytes(const PngHeader& header);

// The most memory the decoder holds at once for such a picture converted to 8-bit RGBA: the
// packed data, the unpacked data (room for twice the non-interlaced size when interlaced, as
// the decoder's buffer doubles to fit), the image at its bit depth with the interlace pass
// being copied, and the conversions down to 8-bit RGBA.
std::uint64_t png_decode_bytes(const PngHeader& header, std::uint64_t packed_bytes);

// Why the decoder must not be given this PNG, or none: its chunks run past the end of the file,
// it needs more than `memory_limit` bytes to decode, or its image data unpacks to more than the
// header declares (unpacking stops as soon as it does, so a file declaring 1 x 1 whose data
// unpacks to gigabytes costs next to nothing). Data that zlib finds corrupt is refused too: the
// decoder's own inflater accepts some streams zlib does not, whose size would go unchecked.
std::optional<std::string> png_refusal(const std::vector<std::uint8_t>& bytes, std::uint64_t memory_limit);
