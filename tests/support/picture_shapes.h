#pragma once
// Picture files shaped the way a hostile page sends them, made in memory so that no large file
// is kept in the repository: PNG files whose data unpacks to far more than their header declares,
// 16-bit interlaced PNG files, and JPEG files with thousands of scans over a large frame.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/png_check.h"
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

// A JPEG of width x height with `components` components at full resolution whose coded data is
// empty, so every block decodes from zero bits. Progressive: a first scan of the DC coefficients
// of all components, then `scans - 1` scans refining all AC coefficients of the first component
// (the costliest scan there is). Baseline: `scans` scans decoding and transforming every block
// of every component.
inline std::string jpeg_with_scans(std::uint32_t width, std::uint32_t height, std::size_t scans,
                                   bool progressive = true, int components = 1) {
    std::string j = "\xFF\xD8";
    j += "\xFF\xDB";  // one quantisation table of ones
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
    // DC and AC tables with one 1-bit code each, for symbol 0: zero bits decode as "no change"
    // and as "end of block".
    for (const char* slot : {"\x00", "\x10"}) {
        j += "\xFF\xC4";
        append_be16(j, 2 + 17 + 1);
        j += std::string(slot, 1);
        j += '\x01';
        j += std::string(15, '\0');
        j += '\0';
    }
    auto scan = [&](int count, std::uint8_t first, std::uint8_t last, std::uint8_t approx) {
        j += "\xFF\xDA";
        append_be16(j, static_cast<std::uint32_t>(6 + 2 * count));
        j += static_cast<char>(count);
        for (int c = 1; c <= count; ++c) j += std::string{static_cast<char>(c), '\0'};
        j += static_cast<char>(first);
        j += static_cast<char>(last);
        j += static_cast<char>(approx);
        j += '\0';  // coded data: the decoder needs a byte before the next marker, then reads zeros
    };
    if (progressive) {
        scan(components, 0, 0, 0);
        for (std::size_t i = 1; i < scans; ++i) scan(1, 1, 63, 0x10);
    } else {
        for (std::size_t i = 0; i < scans; ++i) scan(components, 0, 63, 0);
    }
    j += "\xFF\xD9";
    return j;
}

// How many scans make a one-component JPEG of about `file_bytes` (each scan takes eleven bytes).
inline std::size_t scans_for_size(std::size_t file_bytes) { return file_bytes > 200 ? (file_bytes - 160) / 11 : 1; }

}  // namespace picture_shapes
