#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Whether every Huffman table the JPEG decoder could read from these bytes declares at most 256
// symbols. The stb_image release we build against trusts the declared counts and writes past its
// table when they add up to more, so such files must not reach it.
bool jpeg_huffman_tables_fit(const std::vector<std::uint8_t>& bytes);

// The frame header the decoder works from: the first baseline, extended or progressive one.
struct JpegFrame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool progressive = false;
    std::vector<std::uint64_t> component_blocks;  // 8 x 8 blocks each component holds, padded as decoded
};

std::optional<JpegFrame> read_jpeg_frame(const std::vector<std::uint8_t>& bytes);

// Every scan decodes its blocks across the whole frame again, so the work of a JPEG grows with
// its scans times its blocks. Real progressive files have about ten scans.
struct JpegScans {
    std::size_t count = 0;           // scans the decoder could meet: never fewer than it runs
    std::uint64_t block_visits = 0;  // blocks those scans decode, counting each scan at its largest
};

JpegScans count_jpeg_scans(const std::vector<std::uint8_t>& bytes, const JpegFrame& frame);

inline constexpr std::size_t JPEG_MAX_SCANS = 100;
// About a third of a second of decoding on the build machine for the costliest kind of scan; a
// 2048 x 2048 colour picture with ten full-resolution scans needs less than a third of it.
inline constexpr std::uint64_t JPEG_MAX_BLOCK_VISITS = 3'000'000;

// The most memory the decoder holds at once: each component's samples (and, progressive, its
// coefficients) and the 8-bit RGBA picture.
std::uint64_t jpeg_decode_bytes(const JpegFrame& frame);

// Why the decoder must not be given this JPEG, or none: a Huffman table it would overrun, more
// memory than `memory_limit`, more than JPEG_MAX_SCANS scans or JPEG_MAX_BLOCK_VISITS blocks.
std::optional<std::string> jpeg_refusal(const std::vector<std::uint8_t>& bytes, std::uint64_t memory_limit);
