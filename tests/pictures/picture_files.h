/*
 * Test pictures are held as width, height and RGBA bytes, filled with seeded noise or one colour,
 * then encoded as PNG, JPEG or WebP, with the writers' output gathered into a string through a
 * callback. A one-colour PNG can also be written straight through zlib and the shared chunk
 * helpers, without a Picture. Any file can be grown with trailing zero bytes to a wanted size. The
 * stb writer is compiled here as static functions, so each file that includes this header gets its
 * own copy.
 */
#pragma once
// Picture files for tests: noise that does not compress, flat colours, each format encoded.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <gtest/gtest.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pictures/picture_decode.h"
#include "support/picture_shapes.h"

namespace picture_files {

using picture_shapes::append_be32;
using picture_shapes::append_png_chunk;

// Pixels run row by row, four bytes each, so rgba.size() must be width * height * 4; encode passes
// a row stride of width * 4, and argb_at indexes by pixel, and neither checks the size.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // R, G, B, A per pixel
};

// Deterministic noise: it does not compress, so files of a useful size are easy to get.
inline Picture noise_picture(std::uint32_t width, std::uint32_t height, bool opaque = true) {
    Picture p{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    // The fixed seed gives the same noise for the same size on every run. Each byte takes bits 16
    // to 23 of the state, leaving out its low bits, which repeat with short periods. With
    // `opaque`, every fourth byte (alpha) is overwritten with 255.
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < p.rgba.size(); ++i) {
        state = state * 1103515245u + 12345u;
        p.rgba[i] = static_cast<std::uint8_t>(state >> 16);
        if (opaque && i % 4 == 3) p.rgba[i] = 255;
    }
    return p;
}

inline Picture solid_picture(std::uint32_t width, std::uint32_t height, std::uint32_t argb) {
    Picture p{width, height, {}};
    p.rgba.reserve(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        // `argb` is packed as 0xAARRGGBB and stored in R, G, B, A order: 0x80FF0000 gives the
        // bytes FF 00 00 80.
        p.rgba.insert(p.rgba.end(), {static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                                     static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24)});
    }
    return p;
}

// Matches the stb write callback: `context` is the std::string that encode passes in, and every
// piece is appended to it in order.
inline void append_bytes(void* context, void* data, int size) {
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

inline std::string encode(const Picture& p, PictureFormat format) {
    std::string out;
    const int w = static_cast<int>(p.width);
    const int h = static_cast<int>(p.height);
    switch (format) {
        case PictureFormat::Png:
            stbi_write_png_to_func(append_bytes, &out, w, h, 4, p.rgba.data(), w * 4);
            break;
        case PictureFormat::Jpeg:
            // Quality 95 of 100 is lossy, so decoded pixels only come close to the input.
            stbi_write_jpg_to_func(append_bytes, &out, w, h, 4, p.rgba.data(), 95);
            break;
        case PictureFormat::Webp: {
            std::uint8_t* data = nullptr;
            // libwebp allocates the output, and it is released with WebPFree. A failure returns
            // size 0 and leaves `out` empty.
            const std::size_t size = WebPEncodeLosslessRGBA(p.rgba.data(), w, h, w * 4, &data);
            out.assign(reinterpret_cast<const char*>(data), size);
            WebPFree(data);
            break;
        }
    }
    // A failed encoding shows as a test failure rather than an exception, and the empty string is
    // still returned.
    EXPECT_FALSE(out.empty()) << "fixture encoding failed";
    return out;
}


// A one-colour RGBA PNG written straight through zlib: large pictures stay quick to make even
// in the sanitizer build.
inline std::string solid_png(std::uint32_t width, std::uint32_t height, std::uint32_t argb) {
    // Each row is filter byte 0 followed by the pixels: width 2 gives 1 + 8 = 9 bytes. The same
    // row is repeated `height` times, and level 1 keeps compression quick.
    std::string row(1 + static_cast<std::size_t>(width) * 4, '\0');
    for (std::size_t x = 0; x < width; ++x) {
        row[1 + x * 4] = static_cast<char>(argb >> 16);
        row[2 + x * 4] = static_cast<char>(argb >> 8);
        row[3 + x * 4] = static_cast<char>(argb);
        row[4 + x * 4] = static_cast<char>(argb >> 24);
    }
    std::string raw;
    raw.reserve(row.size() * height);
    for (std::uint32_t y = 0; y < height; ++y) raw += row;
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packed_size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 1);
    packed.resize(packed_size);

    std::string header;
    append_be32(header, width);
    append_be32(header, height);
    // Bit depth 8, colour type 6, then compression, filter and interlace methods, all 0.
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
    std::string png = "\x89PNG\r\n\x1a\n";
    append_png_chunk(png, "IHDR", header);
    append_png_chunk(png, "IDAT", packed);
    append_png_chunk(png, "IEND", "");
    return png;
}

inline const char* extension(PictureFormat format) {
    switch (format) {
        case PictureFormat::Png: return "png";
        case PictureFormat::Jpeg: return "jpg";
        case PictureFormat::Webp: return "webp";
    }
    return "";
}

// Reverses the packing of solid_picture for pixel index `i`: the bytes FF 00 00 80 give
// 0x80FF0000.
inline std::uint32_t argb_at(const Picture& p, std::size_t i) {
    const std::uint8_t* q = p.rgba.data() + i * 4;
    return std::uint32_t{q[3]} << 24 | std::uint32_t{q[0]} << 16 | std::uint32_t{q[1]} << 8 | q[2];
}

// Pads a valid picture with bytes after its end, which decoders ignore, up to a file size.
inline std::string padded_to(std::string file, std::size_t size) {
    // Never shortens: a file already at or past `size` comes back unchanged.
    if (file.size() < size) file.resize(size, '\0');
    return file;
}

}  // namespace picture_files
