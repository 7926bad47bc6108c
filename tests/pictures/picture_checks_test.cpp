// What is checked of a picture before its decoder sees it: how far PNG data unpacks, how many
// scans and blocks a JPEG makes the decoder go through, and how much memory either needs.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pictures/picture_decode.h"
#include "pictures/jpeg_check.h"
#include "pictures/png_check.h"
#include "support/picture_shapes.h"

namespace {

using namespace picture_shapes;

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// Worked out by hand from the interlace passes (rows x (filter byte + packed samples)).
TEST(PictureChecks, PngUnpackedSizeOfEachLayout) {
    struct Case {
        PngHeader header;
        std::uint64_t want;
    };
    const Case cases[] = {
        {{1, 1, 8, 6, false}, 5},
        {{3, 2, 1, 0, false}, 2 * (1 + 1)},
        {{9, 1, 2, 3, false}, 1 + 3},  // 18 bits of palette indexes
        {{2048, 2048, 16, 6, false}, 2048ull * (1 + 2048 * 8)},
        {{8, 8, 8, 0, true}, 2 + 2 + 3 + 6 + 10 + 20 + 36},
        {{1, 1, 16, 2, true}, 7},  // only the first pass has a pixel
    };
    for (const Case& c : cases) {
        EXPECT_EQ(png_unpacked_bytes(c.header), c.want) << c.header.width << "x" << c.header.height;
    }
}

// Raw deflate data of `count` zero bytes: what an Apple "CgBI" file carries.
std::string raw_deflate_zeros(std::uint64_t count) {
    const std::string z = zlib_zeros(count);
    return z.substr(2, z.size() - 6);
}

// The header's chunk of a PNG made by zero_png.
std::string header_chunk(const PngHeader& header) { return zero_png(header).substr(8, 25); }

// A PNG with the header's chunk and data chunks holding `data` cut into pieces of `piece` bytes,
// a text chunk among them.
std::string png_in_pieces(const PngHeader& header, const std::string& data, std::size_t piece) {
    std::string png = "\x89PNG\r\n\x1a\n" + header_chunk(header);
    for (std::size_t at = 0; at < data.size(); at += piece) {
        append_png_chunk(png, "IDAT", data.substr(at, piece));
        if (at == 0) append_png_chunk(png, "tEXt", std::string("Comment\0between", 15));
    }
    append_png_chunk(png, "IEND", "");
    return png;
}

// Rows of noise (filter byte 0), packed: data that does not compress, as big packed as unpacked.
std::string packed_noise_rows(const PngHeader& header) {
    std::string raw(png_unpacked_bytes(header), '\0');
    const std::size_t row = raw.size() / header.height;
    std::uint32_t state = 99;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        state = state * 1103515245u + 12345u;
        if (i % row != 0) raw[i] = static_cast<char>(state >> 16);
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 9);
    packed.resize(size);
    return packed;
}

std::string decode_error(const std::string& png) {
    auto image = decode_picture(PictureFormat::Png, bytes_of(png));
    return image ? "" : image.error;
}

// The decoder unpacks no further than the header declares (an interlaced picture, at most
// twice what the decoder first guesses), however the data is cut into chunks.
TEST(PictureChecks, PngDataIsUnpackedNoFurtherThanItsHeaderDeclares) {
    const PngHeader plain{64, 48, 8, 2, false};
    const PngHeader interlaced{64, 48, 8, 2, true};
    const std::uint64_t declared = png_unpacked_bytes(plain);
    const std::string over = "image data unpacks past the " + std::to_string(declared) + " bytes its header declares";
    std::string apple = "\x89PNG\r\n\x1a\n";
    append_png_chunk(apple, "CgBI", std::string("\x50\x00\x20\x06", 4));
    apple += header_chunk(plain);
    append_png_chunk(apple, "IDAT", raw_deflate_zeros(declared + 4096));
    append_png_chunk(apple, "IEND", "");
    struct Case {
        const char* name;
        std::string png;
        std::string error;
    };
    const Case cases[] = {
        {"as declared", zero_png(plain), ""},
        {"as declared, in 7-byte chunks", png_in_pieces(plain, zlib_zeros(declared), 7), ""},
        // Gathered chunk by chunk, the packed data would need more room than the unpacked.
        {"noise, in 1000-byte chunks", png_in_pieces(plain, packed_noise_rows(plain), 1000), ""},
        {"a byte over", zero_png(plain, declared + 1), over},
        {"a byte over, in 7-byte chunks", png_in_pieces(plain, zlib_zeros(declared + 1), 7), over},
        {"far over, raw deflate", apple, over},
        {"interlaced, as declared", zero_png(interlaced), ""},
        {"interlaced, twice the guess", zero_png(interlaced, 2 * declared), ""},
        {"interlaced, past twice the guess", zero_png(interlaced, 2 * declared + 1),
         "image data unpacks past the " + std::to_string(png_unpacked_bytes(interlaced)) + " bytes its header declares"},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_error(c.png), c.error) << c.name;
}

// Bit depth and interlacing count: the unpacked data, the image at its depth, an interlace pass.
TEST(PictureChecks, PngMemoryCountsDepthAndInterlacing) {
    struct Case {
        PngHeader header;
        bool refused;
    };
    const Case cases[] = {
        {{2048, 2048, 8, 6, false}, false},  // about 34 MB
        {{2048, 2048, 8, 6, true}, false},   // about 59 MB
        {{2048, 2048, 8, 3, true}, false},   // palette indexes, then RGBA
        {{2048, 2048, 16, 2, false}, false}, // RGB: 3 channels unpacked
        {{2048, 2048, 16, 6, false}, true},  // about 67 MB
        {{2048, 2048, 16, 6, true}, true},   // about 117 MB
        {{1448, 1448, 16, 6, true}, false},  // half the pixels
    };
    for (const Case& c : cases) {
        const std::string file = zero_png(c.header, 100);  // the data is not looked at when refused
        const auto refusal = png_refusal(bytes_of(file), PICTURE_DECODE_MEMORY_LIMIT);
        const std::uint64_t needed = png_decode_bytes(c.header, 0);
        EXPECT_EQ(needed > PICTURE_DECODE_MEMORY_LIMIT, c.refused) << c.header.width << " " << int{c.header.depth};
        EXPECT_EQ(refusal, c.refused ? std::optional<std::string>("decoding needs " + std::to_string(needed >> 20) + " MiB")
                                     : std::nullopt);
    }
    // What grows the estimate, each alone.
    const PngHeader plain{1024, 1024, 8, 6, false};
    for (PngHeader more : {PngHeader{1024, 1024, 16, 6, false}, PngHeader{1024, 1024, 8, 6, true}}) {
        EXPECT_GT(png_decode_bytes(more, 0), png_decode_bytes(plain, 0) * 3 / 2);
    }
}

TEST(PictureChecks, JpegScansAndTheirBlocksAreBounded) {
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t scans;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {"100 scans", jpeg_with_scans(64, 64, 100), 100, std::nullopt},
        {"101 scans", jpeg_with_scans(64, 64, 101), 101, "101 scans"},
        // 2048 x 2048, one component: 65536 blocks a scan.
        {"45 full scans", jpeg_with_scans(2048, 2048, 45, false), 45, std::nullopt},
        {"46 full scans", jpeg_with_scans(2048, 2048, 46, false), 46, "46 scans of 2048x2048 pixels"},
        // Three components: an interleaved scan goes over all three, a progressive AC scan one.
        {"15 colour scans", jpeg_with_scans(2048, 2048, 15, false, 3), 15, std::nullopt},
        {"16 colour scans", jpeg_with_scans(2048, 2048, 16, false, 3), 16, "16 scans of 2048x2048 pixels"},
        {"43 progressive colour scans", jpeg_with_scans(2048, 2048, 43, true, 3), 43, std::nullopt},
        {"44 progressive colour scans", jpeg_with_scans(2048, 2048, 44, true, 3), 44, "44 scans of 2048x2048 pixels"},
    };
    for (const Case& c : cases) {
        const auto bytes = bytes_of(c.bytes);
        const auto frame = read_jpeg_frame(bytes);
        ASSERT_TRUE(frame) << c.name;
        EXPECT_EQ(count_jpeg_scans(bytes, *frame).count, c.scans) << c.name;
        EXPECT_EQ(jpeg_refusal(bytes, PICTURE_DECODE_MEMORY_LIMIT), c.refusal) << c.name;
    }
    // Scan markers inside metadata before the first scan are not scans.
    std::string with_comment = jpeg_with_scans(64, 64, 3);
    with_comment.insert(2, std::string("\xFF\xFE\x00\x08\xFF\xDA\xFF\xDA\xFF\xDA", 10));
    EXPECT_EQ(count_jpeg_scans(bytes_of(with_comment), *read_jpeg_frame(bytes_of(with_comment))).count, 3u);
}

TEST(PictureChecks, JpegMemoryCountsComponentsAndProgressiveCoefficients) {
    const auto frame_of = [](const std::string& jpeg) { return *read_jpeg_frame(bytes_of(jpeg)); };
    const std::uint64_t rgba = 2048ull * 2048 * 4;
    const std::uint64_t plane = 2048ull * 2048;
    EXPECT_EQ(jpeg_decode_bytes(frame_of(jpeg_with_scans(2048, 2048, 1, false))), plane + rgba);
    EXPECT_EQ(jpeg_decode_bytes(frame_of(jpeg_with_scans(2048, 2048, 1, true))), 3 * plane + rgba);
    EXPECT_EQ(jpeg_decode_bytes(frame_of(jpeg_with_scans(2048, 2048, 1, true, 3))), 9 * plane + rgba);
    // Padded to whole blocks, as decoded.
    EXPECT_EQ(jpeg_decode_bytes(frame_of(jpeg_with_scans(9, 1, 1, false))), 16ull * 8 + 9 * 4);
}

}  // namespace
