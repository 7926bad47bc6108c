#include "graphics/jpeg_check.h"

#include <cstddef>

namespace {

constexpr std::uint8_t MARKER_PREFIX = 0xFF;
constexpr std::uint8_t DEFINE_HUFFMAN = 0xC4;
constexpr std::uint8_t START_OF_SCAN = 0xDA;
constexpr std::uint8_t END_OF_IMAGE = 0xD9;
constexpr std::size_t MAX_SYMBOLS = 256;

// The decoder reads zeros past the end of the data; so do we.
std::uint8_t byte_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return at < bytes.size() ? bytes[at] : 0;
}

// `at` is the position of the segment length. Tables with an invalid class or slot stop the
// decoder before it builds anything, so only well-addressed tables are counted.
bool huffman_segment_fits(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    long remaining = static_cast<long>(byte_at(bytes, at) << 8 | byte_at(bytes, at + 1)) - 2;
    std::size_t pos = at + 2;
    while (remaining > 0 && pos < bytes.size()) {
        const std::uint8_t slot = bytes[pos];
        if ((slot >> 4) > 1 || (slot & 15) > 3) return true;
        std::size_t symbols = 0;
        for (std::size_t i = 1; i <= 16; ++i) symbols += byte_at(bytes, pos + i);
        if (symbols > MAX_SYMBOLS) return false;
        pos += 17 + symbols;
        remaining -= static_cast<long>(17 + symbols);
    }
    return true;
}

bool has_length(std::uint8_t marker) {
    return !(marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7));
}

}  // namespace

bool jpeg_huffman_tables_fit(const std::vector<std::uint8_t>& bytes) {
    // Up to the first scan, segments are walked by their lengths, as the decoder does, so bytes
    // inside metadata segments are not mistaken for tables.
    std::size_t pos = 2;
    while (true) {
        while (pos < bytes.size() && bytes[pos] != MARKER_PREFIX) ++pos;
        while (pos < bytes.size() && bytes[pos] == MARKER_PREFIX) ++pos;
        if (pos >= bytes.size()) return true;
        const std::uint8_t marker = bytes[pos++];
        if (marker == DEFINE_HUFFMAN && !huffman_segment_fits(bytes, pos)) return false;
        if (marker == START_OF_SCAN) break;
        if (marker == END_OF_IMAGE) return true;
        if (has_length(marker)) pos += static_cast<std::size_t>(byte_at(bytes, pos) << 8 | byte_at(bytes, pos + 1));
    }
    // Where the decoder resumes after a scan depends on the coded data, so from here on every
    // table marker it could meet is checked.
    for (std::size_t i = pos; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == MARKER_PREFIX && bytes[i + 1] == DEFINE_HUFFMAN && !huffman_segment_fits(bytes, i + 2)) {
            return false;
        }
    }
    return true;
}
