#include "pictures/jpeg_check.h"

#include <algorithm>
#include <numeric>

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

std::uint32_t be16_at(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(byte_at(bytes, at)) << 8 | byte_at(bytes, at + 1);
}

// `at` is the position of the segment length. Tables with an invalid class or slot stop the
// decoder before it builds anything, so only well-addressed tables are counted.
bool huffman_segment_fits(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    long remaining = static_cast<long>(be16_at(bytes, at)) - 2;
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

// Frame headers the decoder reads: baseline, extended and progressive.
bool is_frame(std::uint8_t marker) { return marker >= 0xC0 && marker <= 0xC2; }

// `at` is the position of the segment length.
std::optional<JpegFrame> parse_frame(const std::vector<std::uint8_t>& bytes, std::size_t at, bool progressive) {
    JpegFrame frame;
    frame.progressive = progressive;
    frame.height = be16_at(bytes, at + 3);
    frame.width = be16_at(bytes, at + 5);
    const std::size_t count = byte_at(bytes, at + 7);
    if (count < 1 || count > 4) return std::nullopt;
    std::uint32_t h_max = 1;
    std::uint32_t v_max = 1;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sampling;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t hv = byte_at(bytes, at + 9 + 3 * i);
        const std::uint32_t h = std::clamp(hv >> 4, 1, 4);
        const std::uint32_t v = std::clamp(hv & 15, 1, 4);
        sampling.emplace_back(h, v);
        h_max = std::max(h_max, h);
        v_max = std::max(v_max, v);
    }
    // Components are decoded in whole units of the largest sampling, as the decoder pads them.
    const std::uint64_t units_x = (std::uint64_t{frame.width} + 8 * h_max - 1) / (8 * h_max);
    const std::uint64_t units_y = (std::uint64_t{frame.height} + 8 * v_max - 1) / (8 * v_max);
    for (const auto& [h, v] : sampling) frame.component_blocks.push_back(units_x * h * units_y * v);
    return frame;
}

// What the segments before the first scan hold, walked by their lengths as the decoder does,
// so bytes inside metadata segments are not mistaken for markers.
struct Header {
    bool tables_fit = true;
    std::optional<JpegFrame> frame;
    std::optional<std::size_t> first_scan;  // position of its marker prefix
};

Header walk_header(const std::vector<std::uint8_t>& bytes) {
    Header header;
    std::size_t pos = 2;
    while (true) {
        while (pos < bytes.size() && bytes[pos] != MARKER_PREFIX) ++pos;
        while (pos < bytes.size() && bytes[pos] == MARKER_PREFIX) ++pos;
        if (pos >= bytes.size()) return header;
        const std::uint8_t marker = bytes[pos++];
        if (marker == DEFINE_HUFFMAN && !huffman_segment_fits(bytes, pos)) header.tables_fit = false;
        if (is_frame(marker) && !header.frame) header.frame = parse_frame(bytes, pos, marker == 0xC2);
        if (marker == START_OF_SCAN) {
            header.first_scan = pos - 2;
            return header;
        }
        if (marker == END_OF_IMAGE) return header;
        if (has_length(marker)) pos += be16_at(bytes, pos);
    }
}

// Where the decoder resumes after a scan depends on the coded data, so from the first scan on
// every marker it could meet is looked at: each table is checked, each scan counted.
template <class Visit>
void visit_markers_after(const std::vector<std::uint8_t>& bytes, std::size_t from, Visit visit) {
    for (std::size_t i = from; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == MARKER_PREFIX && bytes[i + 1] != 0 && bytes[i + 1] != MARKER_PREFIX) visit(i + 1, bytes[i + 1]);
    }
}

}  // namespace

bool jpeg_huffman_tables_fit(const std::vector<std::uint8_t>& bytes) {
    const Header header = walk_header(bytes);
    if (!header.tables_fit) return false;
    if (!header.first_scan) return true;
    bool fit = true;
    visit_markers_after(bytes, *header.first_scan, [&](std::size_t at, std::uint8_t marker) {
        if (marker == DEFINE_HUFFMAN && !huffman_segment_fits(bytes, at + 1)) fit = false;
    });
    return fit;
}

std::optional<JpegFrame> read_jpeg_frame(const std::vector<std::uint8_t>& bytes) { return walk_header(bytes).frame; }

JpegScans count_jpeg_scans(const std::vector<std::uint8_t>& bytes, const JpegFrame& frame) {
    JpegScans scans;
    const auto first = walk_header(bytes).first_scan;
    if (!first) return scans;
    const std::uint64_t all_blocks =
        std::accumulate(frame.component_blocks.begin(), frame.component_blocks.end(), std::uint64_t{0});
    const std::uint64_t largest = frame.component_blocks.empty()
                                      ? 0
                                      : *std::max_element(frame.component_blocks.begin(), frame.component_blocks.end());
    visit_markers_after(bytes, *first, [&](std::size_t at, std::uint8_t marker) {
        if (marker != START_OF_SCAN) return;
        ++scans.count;
        // A scan of one component goes over that component's blocks; one of several interleaves them all.
        scans.block_visits += byte_at(bytes, at + 3) == 1 ? largest : all_blocks;
    });
    return scans;
}

std::uint64_t jpeg_decode_bytes(const JpegFrame& frame) {
    const std::uint64_t samples =
        std::accumulate(frame.component_blocks.begin(), frame.component_blocks.end(), std::uint64_t{0}) * 64;
    // Progressive pictures keep every coefficient, two bytes each, until the last scan.
    const std::uint64_t components = samples * (frame.progressive ? 3 : 1);
    return components + std::uint64_t{frame.width} * frame.height * 4;
}

std::optional<std::string> jpeg_refusal(const std::vector<std::uint8_t>& bytes, std::uint64_t memory_limit) {
    if (!jpeg_huffman_tables_fit(bytes)) return "Huffman table with more than 256 symbols";
    const auto frame = read_jpeg_frame(bytes);
    // Without a frame header the decoder stops before it reserves anything.
    if (!frame) return std::nullopt;
    const std::uint64_t needed = jpeg_decode_bytes(*frame);
    if (needed > memory_limit) return "decoding needs " + std::to_string(needed >> 20) + " MiB";
    const JpegScans scans = count_jpeg_scans(bytes, *frame);
    if (scans.count > JPEG_MAX_SCANS) return std::to_string(scans.count) + " scans";
    if (scans.block_visits > JPEG_MAX_BLOCK_VISITS) {
        return std::to_string(scans.count) + " scans of " + std::to_string(frame->width) + "x" +
               std::to_string(frame->height) + " pixels";
    }
    return std::nullopt;
}
