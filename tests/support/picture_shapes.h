#pragma once
// Picture files shaped the way a hostile page sends them, made in memory so that no large file
// is kept in the repository: PNG files whose data unpacks to far more than their header declares,
// 16-bit interlaced PNG files, and JPEG files with thousands of scans over a large frame.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "pictures/png_check.h"
#include "support/deflate_into.h"

namespace picture_shapes {

inline void append_be16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

inline void append_be32(std::string& out, std::uint32_t v) {
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>(v >> shift));
}

inline void append_png_chunk(std::string& out, const char* type, const std::string& data) {
    append_be32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    append_be32(out, static_cast<std::uint32_t>(
                         crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// Runs the compressor over `zeros` zero bytes with `flush`, appending what it writes to `out`.
inline void deflate_zeros_into(z_stream& z, std::size_t zeros, int flush, std::string& out) {
    static const std::string block(1 << 16, '\0');
    do {
        const std::size_t now = zeros < block.size() ? zeros : block.size();
        zeros -= now;
        deflate_into(z, std::string_view(block).substr(0, now), zeros == 0 ? flush : Z_NO_FLUSH, out);
    } while (zeros > 0);
}

// A zlib stream that unpacks to exactly `count` zero bytes, made quickly for any count: a
// compressed unit of a megabyte of zeros that ends on a full flush refers to nothing before it,
// so it is repeated as often as needed; the checksum is that of the whole count.
inline std::string zlib_zeros(std::uint64_t count) {
    constexpr std::size_t UNIT = 1 << 20;
    z_stream z{};
    deflateInit(&z, 9);
    std::string out;
    if (count < 2 * UNIT) {
        deflate_zeros_into(z, static_cast<std::size_t>(count), Z_FINISH, out);
    } else {
        deflate_zeros_into(z, UNIT, Z_FULL_FLUSH, out);
        std::string unit;
        deflate_zeros_into(z, UNIT, Z_FULL_FLUSH, unit);
        const std::uint64_t units = count / UNIT - 1;
        for (std::uint64_t i = 0; i < units; ++i) out += unit;
        deflate_zeros_into(z, static_cast<std::size_t>(count % UNIT), Z_FINISH, out);
        // Adler-32 of n zero bytes: the low sum stays 1, the high one is n.
        out.resize(out.size() - 4);
        append_be32(out, static_cast<std::uint32_t>(count % 65521) << 16 | 1u);
    }
    deflateEnd(&z);
    return out;
}

// A PNG whose one data chunk unpacks to `unpacked` zero bytes (all rows filter 0, all samples 0),
// whatever its header declares; a palette picture gets a one-colour palette.
inline std::string zero_png(const PngHeader& h, std::uint64_t unpacked) {
    std::string ihdr;
    append_be32(ihdr, h.width);
    append_be32(ihdr, h.height);
    ihdr += static_cast<char>(h.depth);
    ihdr += static_cast<char>(h.colour);
    ihdr += std::string("\0\0", 2);
    ihdr += static_cast<char>(h.interlaced ? 1 : 0);
    std::string png = "\x89PNG\r\n\x1a\n";
    append_png_chunk(png, "IHDR", ihdr);
    if (h.colour == 3) append_png_chunk(png, "PLTE", std::string("\x20\x40\x60", 3));
    append_png_chunk(png, "IDAT", zlib_zeros(unpacked));
    append_png_chunk(png, "IEND", "");
    return png;
}

// A PNG declaring `h` whose data unpacks to exactly what the header declares.
inline std::string zero_png(const PngHeader& h) { return zero_png(h, png_unpacked_bytes(h)); }

// A PNG bomb of about `file_bytes`: the header says 1 x 1, the data unpacks to about a thousand
// times the file's size.
inline std::string png_bomb_of_size(std::size_t file_bytes) {
    const std::uint64_t unpacked = static_cast<std::uint64_t>(file_bytes / 1040) << 20;
    return zero_png(PngHeader{1, 1, 8, 6, false}, unpacked);
}

// The start of a JPEG of width x height: a quantisation table of ones and the frame header, each
// of its `components` components at full resolution on that table.
inline std::string jpeg_start(std::uint32_t width, std::uint32_t height, bool progressive, int components) {
    std::string j = "\xFF\xD8";
    j += "\xFF\xDB";
    append_be16(j, 67);
    j += '\0';
    j += std::string(64, '\x01');
    j += progressive ? "\xFF\xC2" : "\xFF\xC0";
    append_be16(j, static_cast<std::uint32_t>(8 + 3 * components));
    j += '\x08';
    append_be16(j, height);
    append_be16(j, width);
    j += static_cast<char>(components);
    for (int c = 1; c <= components; ++c) j += std::string{static_cast<char>(c), '\x11', '\0'};  // 1x1, table 0
    return j;
}

// A Huffman table (`slot`: class and number) of one code, `bits` long, for `symbol`.
inline void append_jpeg_one_code_table(std::string& j, char slot, int bits, char symbol) {
    j += "\xFF\xC4";
    append_be16(j, 2 + 17 + 1);
    j += slot;
    std::string counts(16, '\0');
    counts[static_cast<std::size_t>(bits - 1)] = 1;
    j += counts;
    j += symbol;
}

// A scan of the first `count` components over coefficients first..last, on tables 0, whose coded
// data is one byte: the decoder needs a byte before the next marker, then reads zeros.
inline void append_jpeg_scan(std::string& j, int count, std::uint8_t first, std::uint8_t last, std::uint8_t approx) {
    j += "\xFF\xDA";
    append_be16(j, static_cast<std::uint32_t>(6 + 2 * count));
    j += static_cast<char>(count);
    for (int c = 1; c <= count; ++c) j += std::string{static_cast<char>(c), '\0'};
    j += static_cast<char>(first);
    j += static_cast<char>(last);
    j += static_cast<char>(approx);
    j += '\0';
}

// A JPEG of width x height with `components` components at full resolution whose coded data is
// empty, so every block decodes from zero bits. Progressive: a first scan of the DC coefficients
// of all components, then `scans - 1` scans refining all AC coefficients of the first component
// (the costliest scan there is). Baseline: `scans` scans decoding and transforming every block
// of every component.
inline std::string jpeg_with_scans(std::uint32_t width, std::uint32_t height, std::size_t scans,
                                   bool progressive = true, int components = 1) {
    std::string j = jpeg_start(width, height, progressive, components);
    // DC and AC tables with one 1-bit code each, for symbol 0: zero bits decode as "no change"
    // and as "end of block".
    append_jpeg_one_code_table(j, '\x00', 1, '\0');
    append_jpeg_one_code_table(j, '\x10', 1, '\0');
    if (progressive) {
        append_jpeg_scan(j, components, 0, 0, 0);
        for (std::size_t i = 1; i < scans; ++i) append_jpeg_scan(j, 1, 1, 63, 0x10);
    } else {
        for (std::size_t i = 0; i < scans; ++i) append_jpeg_scan(j, components, 0, 63, 0);
    }
    j += "\xFF\xD9";
    return j;
}

// A progressive JPEG of width x height with `components` components whose every Huffman code is
// 16 bits long: a scan of the DC coefficients of all components, then `scans - 1` scans of the
// AC coefficients of the first, in which every block reads 63 coefficients (run 0, size 1) from
// the zero bits the decoder makes up past the end of the data. A few hundred bytes that cost
// seconds of decoding within every bound a file's header can be checked against (scans, blocks,
// memory).
inline std::string dense_coded_jpeg(std::uint32_t width, std::uint32_t height, int components = 3,
                                    std::size_t scans = 43) {
    std::string j = jpeg_start(width, height, true, components);
    append_jpeg_one_code_table(j, '\x00', 16, '\x00');  // DC: no change
    append_jpeg_one_code_table(j, '\x10', 16, '\x01');  // AC: one coefficient of one bit
    append_jpeg_scan(j, components, 0, 0, 0);
    for (std::size_t i = 1; i < scans; ++i) append_jpeg_scan(j, 1, 1, 63, 0);
    j += "\xFF\xD9";
    return j;
}

// Bits written the way a lossless WebP reads them: the lowest bit of each byte first.
struct LsbBits {
    std::string bytes;
    unsigned pending = 0;
    int count = 0;
    void put(std::uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i) {
            pending |= ((value >> i) & 1u) << count;
            if (++count == 8) {
                bytes += static_cast<char>(pending);
                pending = 0;
                count = 0;
            }
        }
    }
    // A prefix code's bits, its first bit the code's highest.
    void put_code(std::uint32_t code, int bits) {
        for (int i = bits - 1; i >= 0; --i) put((code >> i) & 1u, 1);
    }
    std::string finish() {
        if (count > 0) bytes += static_cast<char>(pending);
        count = 0;
        pending = 0;
        return bytes;
    }
};

// A prefix code of one symbol (0 or 1), which costs no bits to read.
inline void put_single_symbol_code(LsbBits& w, std::uint32_t symbol) {
    w.put(1, 1);  // simple
    w.put(0, 1);  // one symbol
    w.put(0, 1);  // of one bit
    w.put(symbol, 1);
}

// A prefix code giving symbols 0 to 255 of an alphabet of `alphabet` eight bits each.
inline void put_eight_bit_code(LsbBits& w, std::uint32_t alphabet) {
    w.put(0, 1);       // normal
    w.put(12 - 4, 4);  // lengths for the first twelve code-length symbols: 17 18 0 1 2 3 4 5 16 6 7 8
    for (int order : {17, 18, 0, 1, 2, 3, 4, 5, 16, 6, 7, 8}) w.put(order == 0 || order == 8 ? 1 : 0, 3);
    w.put(0, 1);  // every length follows
    for (std::uint32_t symbol = 0; symbol < alphabet; ++symbol) w.put(symbol < 256 ? 1 : 0, 1);  // 8, or 0
}

// A lossless WebP whose entropy image names `side` x `side` coding groups (one per entropy
// pixel, at most 65,536), each of five one-symbol codes of about four bits: a few hundred KB for
// a picture of (side << 2) pixels square that makes the decoder build every group's tables.
inline std::string webp_with_coding_groups(std::uint32_t side) {
    const std::uint32_t size = side << 2;
    LsbBits w;
    w.put(0x2F, 8);
    w.put(size - 1, 14);
    w.put(size - 1, 14);
    w.put(0, 1);  // no alpha
    w.put(0, 3);  // version
    w.put(0, 1);  // no transform
    w.put(0, 1);  // no colour cache
    w.put(1, 1);  // an entropy image...
    w.put(0, 3);  // ...of one pixel per 4 x 4 block
    w.put(0, 1);  // its own colour cache: none
    put_eight_bit_code(w, 280);  // green
    put_eight_bit_code(w, 256);  // red
    for (int code = 0; code < 3; ++code) put_single_symbol_code(w, 0);  // blue, alpha, distance
    for (std::uint32_t group = 0; group < side * side; ++group) {
        w.put_code(group & 0xFF, 8);  // green: the group's low byte
        w.put_code(group >> 8, 8);    // red: its high byte
    }
    for (std::uint32_t group = 0; group < side * side; ++group) {
        for (int code = 0; code < 5; ++code) put_single_symbol_code(w, 0);
    }
    std::string data = w.finish();
    if (data.size() % 2 != 0) data += '\0';
    std::string webp = "RIFF";
    const auto append_le32 = [&webp](std::uint32_t v) {
        for (int shift : {0, 8, 16, 24}) webp.push_back(static_cast<char>(v >> shift));
    };
    append_le32(static_cast<std::uint32_t>(4 + 8 + data.size()));
    webp += "WEBPVP8L";
    append_le32(static_cast<std::uint32_t>(data.size()));
    return webp + data;
}

// How many scans make a one-component JPEG of about `file_bytes` (each scan takes eleven bytes).
inline std::size_t scans_for_size(std::size_t file_bytes) { return file_bytes > 200 ? (file_bytes - 160) / 11 : 1; }

}  // namespace picture_shapes
