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

// The room the decoder may give the unpacked image data: exactly the declared size for a
// non-interlaced picture, whose size it guesses right; twice its guess for an interlaced one, as
// its buffer doubles once to fit the passes' extra filter bytes. Data beyond is refused while it
// unpacks (see decode_picture), so a file declaring 1 x 1 whose data unpacks to gigabytes costs
// next to nothing.
std::uint64_t png_unpacked_room(const PngHeader& header);

// The same file with all its image data in one chunk, where the first was. The decoder gathers
// data chunks into a buffer it grows with realloc as they come; joined, that buffer is made once,
// so any other growth is of the unpacked data and can be held to its room. Checksums are not
// kept: the decoder does not read them.
std::vector<std::uint8_t> png_with_joined_data(const std::vector<std::uint8_t>& bytes);

// The most memory the decoder holds at once for such a picture converted to 8-bit RGBA: the
// packed data (twice: the joined file and the decoder's copy), the unpacked data, the image at
// its bit depth with the interlace pass being copied, and the conversions down to 8-bit RGBA.
std::uint64_t png_decode_bytes(const PngHeader& header, std::uint64_t packed_bytes);

// Why the decoder must not be given this PNG, or none: its chunks run past the end of the file,
// or it needs more than `memory_limit` bytes to decode.
std::optional<std::string> png_refusal(const std::vector<std::uint8_t>& bytes, std::uint64_t memory_limit);
