#include "graphics/png_check.h"

#include <cstddef>

namespace {

constexpr std::size_t SIGNATURE_BYTES = 8;
constexpr std::size_t CHUNK_FRAME_BYTES = 12;  // length, type, checksum

std::uint32_t big_endian_32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

}  // namespace

bool png_chunks_fit(const std::vector<std::uint8_t>& bytes) {
    std::size_t pos = SIGNATURE_BYTES;
    // A file cut inside a chunk header ends the walk: the decoder stops there too, having
    // reserved nothing for it.
    while (bytes.size() >= pos + 8) {
        const std::uint32_t length = big_endian_32(bytes, pos);
        if (length > bytes.size() - pos - 8) return false;
        if (bytes[pos + 4] == 'I' && bytes[pos + 5] == 'E' && bytes[pos + 6] == 'N' && bytes[pos + 7] == 'D') break;
        pos += CHUNK_FRAME_BYTES + length;
    }
    return true;
}
