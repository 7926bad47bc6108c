#include "graphics/png_check.h"

#include <zlib.h>

#include <algorithm>
#include <array>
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
};

// Walks the chunks in file order, as the decoder reads them, up to the end chunk; a chunk cut by
// the end of the file ends the walk with what is there. `visit` returns false to stop.
template <class Visit>
void walk_chunks(const std::vector<std::uint8_t>& bytes, Visit visit) {
    std::size_t pos = SIGNATURE_BYTES;
    while (bytes.size() >= pos + 8) {
        const std::size_t length = std::min<std::size_t>(big_endian_32(bytes, pos), bytes.size() - pos - 8);
        const Chunk chunk{std::string_view(reinterpret_cast<const char*>(bytes.data()) + pos + 4, 4), pos + 8, length};
        if (!visit(chunk) || chunk.type == "IEND") return;
        pos += CHUNK_FRAME_BYTES + length;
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

// Counts what the image data chunks unpack to, in order, without keeping it. The decoder's zlib
// header check is done here (it ignores the window size zlib would insist on), the rest is raw
// deflate. Stops once past `limit`; none when zlib finds the data corrupt.
class UnpackedCounter {
public:
    UnpackedCounter(bool zlib_header, std::uint64_t limit)
        : scratch_(1 << 16), header_left_(zlib_header ? 2 : 0), limit_(limit) {
        ok_ = inflateInit2(&z_, -15) == Z_OK;
    }
    ~UnpackedCounter() { inflateEnd(&z_); }
    UnpackedCounter(const UnpackedCounter&) = delete;
    UnpackedCounter& operator=(const UnpackedCounter&) = delete;

    // False once counting is over: the stream ended, it passed the limit or it is corrupt.
    bool feed(const std::uint8_t* data, std::size_t size) {
        for (; ok_ && header_left_ > 0 && size > 0; ++data, --size) take_header_byte(*data);
        if (!ok_ || ended_ || size == 0) return ok_ && !ended_;
        z_.next_in = const_cast<Bytef*>(data);
        z_.avail_in = static_cast<uInt>(size);
        while (z_.avail_in > 0) {
            z_.next_out = scratch_.data();
            z_.avail_out = static_cast<uInt>(scratch_.size());
            const int status = inflate(&z_, Z_NO_FLUSH);
            count_ += scratch_.size() - z_.avail_out;
            if (count_ > limit_ || status == Z_STREAM_END) ended_ = true;
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) ok_ = false;
            if (ended_ || !ok_ || (status == Z_BUF_ERROR && z_.avail_out != 0)) break;
        }
        return ok_ && !ended_;
    }

    bool corrupt() const { return !ok_; }
    std::uint64_t count() const { return count_; }

private:
    // The decoder's test: a multiple of 31, deflate, no preset dictionary.
    void take_header_byte(std::uint8_t b) {
        header_[2 - header_left_] = b;
        if (--header_left_ > 0) return;
        const unsigned check = header_[0] * 256u + header_[1];
        if (check % 31 != 0 || (header_[0] & 15) != 8 || (header_[1] & 32) != 0) ok_ = false;
    }

    z_stream z_{};
    std::vector<Bytef> scratch_;  // what is unpacked goes here and is dropped
    std::array<std::uint8_t, 2> header_{};
    int header_left_;
    std::uint64_t limit_;
    std::uint64_t count_ = 0;
    bool ok_ = false;
    bool ended_ = false;
};

struct DataChunks {
    bool apple = false;  // "CgBI" files carry raw deflate data without the zlib header
    std::uint64_t packed = 0;
};

DataChunks data_chunks(const std::vector<std::uint8_t>& bytes) {
    DataChunks found;
    walk_chunks(bytes, [&](const Chunk& c) {
        if (c.type == "CgBI") found.apple = true;
        if (c.type == "IDAT") found.packed += c.length;
        return true;
    });
    return found;
}

// What the data chunks unpack to, counted up to one byte past `limit`; none when corrupt.
std::optional<std::uint64_t> unpacked_size(const std::vector<std::uint8_t>& bytes, bool apple, std::uint64_t limit) {
    UnpackedCounter counter(!apple, limit);
    walk_chunks(bytes, [&](const Chunk& c) {
        return c.type != "IDAT" || counter.feed(bytes.data() + c.data, c.length);
    });
    if (counter.corrupt()) return std::nullopt;
    return counter.count();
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

std::uint64_t png_decode_bytes(const PngHeader& h, std::uint64_t packed_bytes) {
    const std::uint64_t pixels = std::uint64_t{h.width} * h.height;
    const std::uint64_t rgba8 = pixels * 4;
    const std::uint64_t image = rgba8 * (h.depth == 16 ? 2 : 1);
    // The decoder's first guess at the unpacked size is the non-interlaced one; an interlaced
    // picture needs a little more, so its buffer doubles once.
    const std::uint64_t guess = pass_bytes(h, h.width, h.height);
    const std::uint64_t unpacked = h.interlaced ? 2 * guess : guess;
    // Packed data is gathered into a buffer that doubles as it grows.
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
    const DataChunks data = data_chunks(bytes);
    const std::uint64_t needed = png_decode_bytes(*header, data.packed);
    if (needed > memory_limit) return "decoding needs " + std::to_string(needed >> 20) + " MiB";
    const std::uint64_t declared = png_unpacked_bytes(*header);
    const auto unpacked = unpacked_size(bytes, data.apple, declared);
    if (!unpacked) return "corrupt image data";
    if (*unpacked > declared) return "image data unpacks past the " + std::to_string(declared) + " bytes its header declares";
    return std::nullopt;
}
