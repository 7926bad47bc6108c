#include "pictures/png_check.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace {

constexpr std::size_t SIGNATURE_BYTES = 8;
constexpr std::size_t CHUNK_FRAME_BYTES = 12;  // length, type, checksum
constexpr std::size_t HEADER_DATA_BYTES = 13;

std::uint32_t big_endian_32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

struct Chunk {
    std::string_view type;
    std::size_t data = 0;    // position of its data
    std::size_t length = 0;  // of its data, within the file
    bool cut = false;        // its declared length runs past the end of the file
};

// Walks the chunks in file order, as the decoder reads them, up to the end chunk. A file cut
// inside a chunk header ends the walk; a chunk cut by the end of the file is the last one.
// `visit` returns false to stop.
template <class Visit>
void walk_chunks(const std::vector<std::uint8_t>& bytes, Visit visit) {
    std::size_t pos = SIGNATURE_BYTES;
    while (bytes.size() >= pos + 8) {
        const std::uint32_t declared = big_endian_32(bytes, pos);
        const std::size_t room = bytes.size() - pos - 8;
        const Chunk chunk{std::string_view(reinterpret_cast<const char*>(bytes.data()) + pos + 4, 4), pos + 8,
                          std::min<std::size_t>(declared, room), declared > room};
        if (!visit(chunk) || chunk.type == "IEND" || chunk.cut) return;
        pos += CHUNK_FRAME_BYTES + chunk.length;
    }
}

std::uint64_t channels(std::uint8_t colour) {
    switch (colour) {
        case 2: return 3;
        case 4: return 2;
        case 6: return 4;
        default: return 1;  // grey, palette indexes
    }
}

// Rows of one pass with their filter bytes.
std::uint64_t pass_bytes(const PngHeader& h, std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0) return 0;
    return height * (1 + (width * channels(h.colour) * h.depth + 7) / 8);
}

std::uint64_t idat_bytes(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t total = 0;
    walk_chunks(bytes, [&](const Chunk& c) {
        if (c.type == "IDAT") total += c.length;
        return true;
    });
    return total;
}

void append_be32(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace

bool png_chunks_fit(const std::vector<std::uint8_t>& bytes) {
    // A file cut inside a chunk header is fine: the decoder stops there too, having reserved
    // nothing for it.
    bool fit = true;
    walk_chunks(bytes, [&](const Chunk& c) {
        fit = !c.cut;
        return fit;
    });
    return fit;
}

std::optional<PngHeader> read_png_header(const std::vector<std::uint8_t>& bytes) {
    std::optional<PngHeader> header;
    walk_chunks(bytes, [&](const Chunk& c) {
        if (c.type == "CgBI") return true;
        if (c.type == "IHDR" && c.length == HEADER_DATA_BYTES) {
            header = PngHeader{big_endian_32(bytes, c.data), big_endian_32(bytes, c.data + 4), bytes[c.data + 8],
                               bytes[c.data + 9], bytes[c.data + 12] == 1};
        }
        return false;
    });
    return header;
}

std::uint64_t png_unpacked_bytes(const PngHeader& h) {
    if (!h.interlaced) return pass_bytes(h, h.width, h.height);
    constexpr int X0[] = {0, 4, 0, 2, 0, 1, 0}, Y0[] = {0, 0, 4, 0, 2, 0, 1};
    constexpr int DX[] = {8, 8, 4, 4, 2, 2, 1}, DY[] = {8, 8, 8, 4, 4, 2, 2};
    std::uint64_t total = 0;
    for (int p = 0; p < 7; ++p) {
        total += pass_bytes(h, (std::uint64_t{h.width} + DX[p] - 1 - X0[p]) / DX[p],
                            (std::uint64_t{h.height} + DY[p] - 1 - Y0[p]) / DY[p]);
    }
    return total;
}

std::uint64_t png_unpacked_room(const PngHeader& h) {
    // The decoder's first guess is the non-interlaced size; an interlaced picture needs a little
    // more, so the buffer doubles once.
    const std::uint64_t guess = pass_bytes(h, h.width, h.height);
    return h.interlaced ? 2 * guess : guess;
}

std::vector<std::uint8_t> png_with_joined_data(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(SIGNATURE_BYTES));
    out.reserve(bytes.size() + CHUNK_FRAME_BYTES);
    const std::uint64_t data = idat_bytes(bytes);
    bool joined = false;
    walk_chunks(bytes, [&](const Chunk& c) {
        if (c.type == "IDAT") {
            if (joined) return true;
            joined = true;
            append_be32(out, data);
            out.insert(out.end(), {'I', 'D', 'A', 'T'});
            walk_chunks(bytes, [&](const Chunk& d) {
                if (d.type == "IDAT") out.insert(out.end(), bytes.begin() + d.data, bytes.begin() + d.data + d.length);
                return true;
            });
        } else {
            out.insert(out.end(), bytes.begin() + c.data - 8, bytes.begin() + c.data + c.length);
        }
        append_be32(out, 0);  // the checksum, which the decoder does not read
        return true;
    });
    return out;
}

std::uint64_t png_decode_bytes(const PngHeader& h, std::uint64_t packed_bytes) {
    const std::uint64_t pixels = std::uint64_t{h.width} * h.height;
    const std::uint64_t rgba8 = pixels * 4;
    const std::uint64_t image = rgba8 * (h.depth == 16 ? 2 : 1);
    const std::uint64_t unpacked = png_unpacked_room(h);
    // The file with its data joined, and the decoder's own copy of the packed data.
    const std::uint64_t packed = 2 * packed_bytes;
    // Unpacking: packed and unpacked data. Building the image: unpacked data, the image (and an
    // interlace pass of at most half of it), a palette picture's colours. Converting: the image
    // and its 8-bit RGBA copy.
    const std::uint64_t build = unpacked + image + (h.interlaced ? image / 2 : 0) + (h.colour == 3 ? rgba8 : 0);
    return std::max({packed + unpacked, build, image + rgba8});
}

std::optional<std::string> png_refusal(const std::vector<std::uint8_t>& bytes, std::uint64_t memory_limit) {
    if (!png_chunks_fit(bytes)) return "chunk longer than the file";
    const auto header = read_png_header(bytes);
    // The decoder itself refuses a file without a proper header before it reserves anything.
    if (!header) return std::nullopt;
    const std::uint64_t needed = png_decode_bytes(*header, idat_bytes(bytes));
    if (needed > memory_limit) return "decoding needs " + std::to_string(needed >> 20) + " MiB";
    return std::nullopt;
}
