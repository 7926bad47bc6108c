#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <stb_image.h>

#include "pictures/image_cache.h"
#include "pictures/picture_decode.h"
#include "support/fake_curl.h"
#include "picture_files.h"
#include "support/picture_shapes.h"

namespace {

using ::testing::HasSubstr;
using namespace picture_files;

// Loads through a fresh cache and returns what was logged.
struct Load {
    bool ok = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::string log;
};

Load load(const std::string& path, int max_width = 600) {
    testing::internal::CaptureStderr();
    const PictureLoad loaded = load_picture(path, max_width);
    if (!loaded.image) log_picture_failure(path, loaded.failure);
    const CanvasImage* image = loaded.image ? &*loaded.image : nullptr;
    Load result;
    result.log = testing::internal::GetCapturedStderr();
    if (image != nullptr) {
        result.ok = true;
        result.width = image->width;
        result.height = image->height;
        EXPECT_EQ(image->pixels.size(), std::size_t{image->width} * image->height);
    }
    return result;
}

// Loads the file into `cache` as the result of its decode would be stored, and serves it.
const CanvasImage* load_into(ImageCache& cache, const std::string& path, int max_width) {
    store_picture(cache, path, load_picture(path, max_width));
    return canvas_image(cache, path, max_width);
}

TEST(ImageCache, DecodesEachFormatToPackedPixelsKeepingAlpha) {
    TempDir dir;
    Picture picture = noise_picture(7, 5, /*opaque=*/false);
    for (PictureFormat format : {PictureFormat::Png, PictureFormat::Webp}) {
        const std::string path = dir.file(std::string("lossless.") + extension(format));
        dir.write(std::string("lossless.") + extension(format), encode(picture, format));
        ImageCache cache;
        const CanvasImage* image = load_into(cache, path, 600);
        ASSERT_NE(image, nullptr) << path;
        ASSERT_EQ(image->width, 7u);
        ASSERT_EQ(image->height, 5u);
        for (std::size_t i = 0; i < image->pixels.size(); ++i) {
            ASSERT_EQ(image->pixels[i], argb_at(picture, i)) << path << " pixel " << i;
        }
    }
    // JPEG is lossy: a flat colour must come back close, opaque.
    const std::uint32_t orange = 0xFFE08030;
    dir.write("flat.JPEG", encode(solid_picture(16, 16, orange), PictureFormat::Jpeg));
    ImageCache cache;
    const CanvasImage* image = load_into(cache, dir.file("flat.JPEG"), 600);
    ASSERT_NE(image, nullptr);
    const std::uint32_t px = image->pixels[8 * 16 + 8];
    EXPECT_EQ(px >> 24, 0xFFu);
    for (int shift : {16, 8, 0}) {
        EXPECT_NEAR(static_cast<int>((px >> shift) & 0xFF), static_cast<int>((orange >> shift) & 0xFF), 4);
    }
}

TEST(ImageCache, FitsPicturesIntoTheColumnWithoutEnlarging) {
    struct Case {
        std::uint32_t width, height;
        int max_width;
        std::uint32_t want_width, want_height;
    };
    const Case cases[] = {
        {1000, 500, 600, 600, 300}, {100, 100, 600, 100, 100}, {400, 1000, 600, 136, 340},
        {2048, 2048, 600, 340, 340}, {1, 2048, 600, 1, 340},   {2048, 1, 600, 600, 1},
        {50, 50, 0, 1, 1},           {50, 50, -20, 1, 1},
    };
    TempDir dir;
    for (const Case& c : cases) {
        // Solid pictures keep even 2048 x 2048 small on disk.
        dir.write("fit.png", solid_png(c.width, c.height, 0xFF336699));
        const Load got = load(dir.file("fit.png"), c.max_width);
        ASSERT_TRUE(got.ok) << c.width << "x" << c.height << " log: " << got.log;
        EXPECT_EQ(got.width, c.want_width) << c.width << "x" << c.height << " @" << c.max_width;
        EXPECT_EQ(got.height, c.want_height) << c.width << "x" << c.height << " @" << c.max_width;
        EXPECT_EQ(got.log, "");
    }
}

TEST(ImageCache, DownScalingAveragesNeighbouringPixels) {
    // Alternating black and white columns: any averaging filter gives grey where picking one
    // source pixel would give black or white.
    Picture stripes = solid_picture(400, 10, 0xFF000000);
    for (std::uint32_t y = 0; y < stripes.height; ++y) {
        for (std::uint32_t x = 1; x < stripes.width; x += 2) {
            std::uint8_t* q = stripes.rgba.data() + (static_cast<std::size_t>(y) * stripes.width + x) * 4;
            q[0] = q[1] = q[2] = 255;
        }
    }
    TempDir dir;
    dir.write("stripes.png", encode(stripes, PictureFormat::Png));
    ImageCache cache;
    const CanvasImage* image = load_into(cache, dir.file("stripes.png"), 200);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->width, 200u);
    ASSERT_EQ(image->height, 5u);
    for (std::uint32_t x : {0u, 1u, 100u, 199u}) {
        const std::uint32_t px = image->pixels[2 * 200 + x];
        EXPECT_NEAR(static_cast<int>(px & 0xFF), 128, 2) << "column " << x;
        EXPECT_EQ(px >> 24, 0xFFu);
    }
}

TEST(ImageCache, RefusesFilesOutsideTheSizeLimits) {
    const std::string tiny = encode(solid_picture(1, 1, 0xFF102030), PictureFormat::Png);
    ASSERT_LT(tiny.size(), 99u);
    struct Case {
        std::size_t size;
        bool accepted;
    };
    const Case cases[] = {{99, false}, {100, true}, {2'500'000, true}, {2'500'001, false}};
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.file("sized.png");
        dir.write("sized.png", padded_to(tiny, c.size));
        const Load got = load(path);
        EXPECT_EQ(got.ok, c.accepted) << c.size;
        const std::string line = "[Canvas] Image '" + path + "' rejected: file size " + std::to_string(c.size) + " bytes\n";
        EXPECT_EQ(got.log, c.accepted ? "" : line) << c.size;
    }
    dir.write("empty.webp", "");
    EXPECT_EQ(load(dir.file("empty.webp")).log,
              "[Canvas] Image '" + dir.file("empty.webp") + "' rejected: file size 0 bytes\n");
}

TEST(ImageCache, RefusesPicturesOutsideTheDimensionLimits) {
    struct Case {
        PictureFormat format;
        std::uint32_t width, height;
    };
    const Case cases[] = {
        {PictureFormat::Png, 2049, 1},    {PictureFormat::Png, 3000, 3000}, {PictureFormat::Jpeg, 1, 2049},
        {PictureFormat::Webp, 2049, 16},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string name = std::string("big.") + extension(c.format);
        const std::string file = c.format == PictureFormat::Png
                                     ? solid_png(c.width, c.height, 0xFF808080)
                                     : encode(solid_picture(c.width, c.height, 0xFF808080), c.format);
        dir.write(name, padded_to(file, 200));
        const Load got = load(dir.file(name));
        EXPECT_FALSE(got.ok) << name;
        EXPECT_EQ(got.log, "[Canvas] Image '" + dir.file(name) + "' rejected: dimensions " + std::to_string(c.width) +
                               "x" + std::to_string(c.height) + "\n");
    }
}

// The log line of a picture that cannot be shown: refused before decoding, or the decoder's own
// reason; or nothing, for a file that is missing or whose header cannot be read.
std::string rejected_line(const std::string& path, const std::string& why) {
    return "[Canvas] Image '" + path + "' rejected: " + why + "\n";
}

TEST(ImageCache, DecodesByContentWhateverTheName) {
    TempDir dir;
    const Picture picture = noise_picture(20, 10);
    const struct {
        const char* name;
        PictureFormat format;
    } cases[] = {
        {"png-named.jpg", PictureFormat::Png},   {"jpeg-named.png", PictureFormat::Jpeg},
        {"webp-named.png", PictureFormat::Webp}, {"picture.gif", PictureFormat::Png},
        {"no_extension", PictureFormat::Jpeg},   {".webp", PictureFormat::Png},
    };
    for (const auto& c : cases) {
        dir.write(c.name, padded_to(encode(picture, c.format), 200));
        const Load got = load(dir.file(c.name));
        EXPECT_TRUE(got.ok) << c.name << ": " << got.log;
        EXPECT_EQ(got.width, 20u) << c.name;
        EXPECT_EQ(got.log, "") << c.name;
    }
    // Anything else is refused, whatever its name.
    for (const char* name : {"junk.png", "junk.jpg", "junk.webp", "page.jpg"}) {
        dir.write(name, std::string(name) == "page.jpg" ? "<!DOCTYPE html><html>" + std::string(300, ' ') + "</html>"
                                                        : std::string(500, 'x'));
        const Load got = load(dir.file(name));
        EXPECT_FALSE(got.ok) << name;
        EXPECT_EQ(got.log, rejected_line(dir.file(name), "not a PNG, JPEG or WebP picture")) << name;
    }
}

TEST(ImageCache, BrokenFilesAreLoggedWithTheDecodersOwnReason) {
    TempDir dir;
    const Picture picture = noise_picture(64, 64);
    const std::string png = encode(picture, PictureFormat::Png);
    const std::string jpeg = encode(picture, PictureFormat::Jpeg);
    const std::string webp = encode(picture, PictureFormat::Webp);
    // A table segment after the scan whose symbol counts add up to 512.
    const std::string late_table =
        jpeg.substr(0, jpeg.size() - 2) + std::string("\xFF\xC4\x00\x13\x10", 5) + std::string(16, '\x20') + "\xFF\xD9";
    // The first row's filter type is 7, which does not exist.
    std::string bad_filter(std::size_t{9} * 8, '\0');
    bad_filter[0] = 7;
    std::string bad_filter_png = "\x89PNG\r\n\x1a\n";
    {
        std::string ihdr;
        picture_shapes::append_be32(ihdr, 8);
        picture_shapes::append_be32(ihdr, 8);
        ihdr += std::string("\x08\x00\x00\x00\x00", 5);
        picture_shapes::append_png_chunk(bad_filter_png, "IHDR", ihdr);
        uLongf size = compressBound(static_cast<uLong>(bad_filter.size()));
        std::string packed(size, '\0');
        compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(bad_filter.data()),
                 static_cast<uLong>(bad_filter.size()));
        packed.resize(size);
        picture_shapes::append_png_chunk(bad_filter_png, "IDAT", packed);
        picture_shapes::append_png_chunk(bad_filter_png, "IEND", "");
    }
    // Decoder lines of PNG and JPEG files come from stb_image, WebP ones from libwebp.
    enum class Line { Stb, Webp, Rejected, None };
    struct Case {
        const char* name;
        std::string bytes;
        Line line;
        std::string rejected_why = {};
    };
    const Case cases[] = {
        {"cut.webp", webp.substr(0, webp.size() / 2), Line::Webp},
        {"cut.jpg", jpeg.substr(0, jpeg.size() / 2), Line::Stb},
        {"bad-filter.png", padded_to(bad_filter_png, 120), Line::Stb},
        {"cut-header.webp", webp.substr(0, 100) + std::string(20, '\0'), Line::Webp},
        {"cut.png", png.substr(0, png.size() / 2), Line::Rejected, "chunk longer than the file"},
        {"late-table.jpg", late_table, Line::None},  // its header is not even read
        {"cut-header.jpg", jpeg.substr(0, 120), Line::None},
    };
    for (const Case& c : cases) {
        dir.write(c.name, c.bytes);
        const Load got = load(dir.file(c.name));
        EXPECT_FALSE(got.ok) << c.name;
        const std::string decode_prefix = "[Canvas] Failed to decode image '" + dir.file(c.name) + "': ";
        switch (c.line) {
            // stb_image's reason is logged as it gave it, with nothing made up around it.
            case Line::Stb: EXPECT_EQ(got.log, decode_prefix + stbi_failure_reason() + "\n") << c.name; break;
            case Line::Webp:
                EXPECT_THAT(got.log, HasSubstr(decode_prefix + "WebP: ")) << c.name;
                EXPECT_EQ(std::count(got.log.begin(), got.log.end(), '\n'), 1) << got.log;
                break;
            case Line::Rejected: EXPECT_EQ(got.log, rejected_line(dir.file(c.name), c.rejected_why)) << c.name; break;
            case Line::None: EXPECT_EQ(got.log, "") << c.name; break;
        }
    }
    EXPECT_EQ(load(dir.file("missing.png")).log, "");
    EXPECT_EQ(load(dir.path()).log, "");
}

// Small files that once drove the decoders out of bounds (visible in the sanitizer build):
// each must simply load as none.
TEST(ImageCache, RefusesFilesThatOnceBrokeTheDecoders) {
    struct Case {
        const char* name;
        const char* rejected_why;  // null: the decoder's own failure
    };
    const Case cases[] = {
        {"huffman-table-too-long.jpg", nullptr},  // more than 256 symbols in one table: no header
        {"undefined-huffman-table.jpg", nullptr},  // a scan names a table no segment defined
        {"bit-buffer-overrun.jpg", nullptr},
        {"empty-data-chunk.png", "chunk longer than the file"},
        {"chunk-longer-than-file.png", "chunk longer than the file"},  // 118 bytes declaring a 2 GB data chunk
    };
    for (const Case& c : cases) {
        const std::string path = std::string(NIMBRA_TEST_FIXTURES_DIR) + "/images/" + c.name;
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        const Load got = load(path);
        EXPECT_FALSE(got.ok) << c.name;
        if (c.rejected_why != nullptr) {
            EXPECT_EQ(got.log, rejected_line(path, c.rejected_why)) << c.name;
        } else if (!got.log.empty()) {
            EXPECT_EQ(got.log, "[Canvas] Failed to decode image '" + path + "': " + stbi_failure_reason() + "\n");
        }
    }
}

// Pictures a hostile page sends, at the sizes that once took gigabytes or minutes: each is
// refused before its decoder runs, or stopped as soon as it passes what its header declares, at
// next to no cost, and says why.
TEST(ImageCache, HostilePicturesAreRefusedCheaply) {
    using namespace picture_shapes;
    const std::string unpacks_past = "image data unpacks past the 5 bytes its header declares";
    struct Case {
        const char* name;
        std::string bytes;
        std::string why;
        bool while_decoding;
    };
    const Case cases[] = {
        {"1x1 unpacking to 1 GiB.png", zero_png(PngHeader{1, 1, 8, 6, false}, 1ull << 30), unpacks_past, true},
        {"1x1 bomb of 2.45 MB.png", png_bomb_of_size(2'450'000), unpacks_past, true},
        {"16-bit interlaced 2048.png", zero_png(PngHeader{2048, 2048, 16, 6, true}), "decoding needs 112 MiB", false},
        {"thousands of scans, 10 KB.jpg", jpeg_with_scans(2048, 2048, scans_for_size(10'000)), "894 scans", false},
        {"thousands of scans, 200 KB.jpg", jpeg_with_scans(2048, 2048, scans_for_size(200'000)), "18167 scans",
         false},
        {"46 full scans.jpg", jpeg_with_scans(2048, 2048, 46, false), "46 scans of 2048x2048 pixels", false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        ASSERT_LE(c.bytes.size(), PICTURE_MAX_FILE_BYTES) << c.name;
        dir.write(c.name, c.bytes);
        const std::clock_t start = std::clock();
        const Load got = load(dir.file(c.name));
        const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        EXPECT_FALSE(got.ok) << c.name;
        EXPECT_EQ(got.log, c.while_decoding ? "[Canvas] Failed to decode image '" + dir.file(c.name) + "': " + c.why + "\n"
                                            : rejected_line(dir.file(c.name), c.why))
            << c.name;
        EXPECT_LT(seconds, 0.5) << c.name;
    }
}

// The costliest pictures that are still shown: the checks do not refuse what real pages carry.
TEST(ImageCache, LargePicturesWithinTheBoundsAreShown) {
    using namespace picture_shapes;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"2048 RGBA.png", zero_png(PngHeader{2048, 2048, 8, 6, false})},
        {"2048 interlaced RGBA.png", zero_png(PngHeader{2048, 2048, 8, 6, true})},
        {"1024 16-bit interlaced.png", zero_png(PngHeader{1024, 1024, 16, 6, true})},
        {"2048 palette.png", zero_png(PngHeader{2048, 2048, 8, 3, false})},
        {"2048 ten scans.jpg", jpeg_with_scans(2048, 2048, 10)},
    };
    TempDir dir;
    for (const Case& c : cases) {
        dir.write(c.name, padded_to(c.bytes, 200));
        const Load got = load(dir.file(c.name));
        EXPECT_TRUE(got.ok) << c.name << ": " << got.log;
        EXPECT_EQ(got.log, "") << c.name;
    }
}

// Nothing in the cache decodes: pictures come from decodes run elsewhere, and the cache says
// which ones drawing needs, each once until its decode ends.
TEST(ImageCache, KeepsTheFirstLoadAndAsksForWhatItLacks) {
    TempDir dir;
    dir.write("a.png", solid_png(1000, 500, 0xFF00FF00));
    ImageCache cache;
    const CanvasImage* first = load_into(cache, dir.file("a.png"), 600);
    ASSERT_NE(first, nullptr);
    // A later call is served from the cache: neither the new width nor the file matter any more.
    std::filesystem::remove(dir.file("a.png"));
    const CanvasImage* again = canvas_image(cache, dir.file("a.png"), 100);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->width, 600u);
    EXPECT_EQ(again->height, 300u);
    EXPECT_TRUE(cache.wanted.empty());

    // Never loaded: asked for once, to fit the width given, and again only once its decode ended.
    const std::string fresh = dir.file("fresh.png");
    for (int call = 0; call < 3; ++call) EXPECT_EQ(canvas_image(cache, fresh, 500), nullptr);
    EXPECT_EQ(cache.wanted, (std::vector<WantedPicture>{{fresh, 500, std::nullopt}}));
    EXPECT_EQ(take_wanted_pictures(cache, 3).size(), 1u);
    EXPECT_EQ(canvas_image(cache, fresh, 500), nullptr);
    EXPECT_TRUE(cache.wanted.empty());
    // A decode that was called off leaves it unknown, and it is asked for again.
    store_picture(cache, fresh, failed_picture(PictureFailure::Kind::Stopped));
    EXPECT_EQ(picture_info(cache, fresh).status, PictureStatus::Unknown);
    EXPECT_EQ(canvas_image(cache, fresh, 500), nullptr);
    EXPECT_EQ(cache.wanted.size(), 1u);

    // A failure is remembered: nothing is asked for until the cache is told to forget it (a new
    // file came under that name).
    cache.wanted.clear();
    store_picture(cache, fresh, failed_picture(PictureFailure::Kind::Rejected, "x"));
    EXPECT_TRUE(picture_failed(cache, fresh));
    EXPECT_EQ(canvas_image(cache, fresh, 500), nullptr);
    EXPECT_TRUE(cache.wanted.empty());
    forget_picture(cache, fresh);
    EXPECT_FALSE(picture_failed(cache, fresh));
    EXPECT_EQ(canvas_image(cache, fresh, 500), nullptr);
    EXPECT_EQ(cache.wanted.size(), 1u);
}

// Pictures scaled for the column, as many as a page of twenty 2048 x 2048 ones, all stay.
TEST(ImageCache, KeepsTwentyLargePicturesAndDropsTheLeastRecentPastItsBound) {
    TempDir dir;
    // Shown at 340 x 340, like a 2048 x 2048 picture, and quicker to decode.
    dir.write("big.png", picture_shapes::zero_png(PngHeader{700, 700, 8, 6, false}));
    ImageCache cache;
    std::vector<std::string> paths;
    for (int i = 0; i < 20; ++i) {
        paths.push_back(dir.file("big-" + std::to_string(i) + ".png"));
        std::filesystem::copy_file(dir.file("big.png"), paths.back());
        ASSERT_NE(load_into(cache, paths.back(), 600), nullptr);
    }
    EXPECT_EQ(cache.entries.size(), 20u);
    // Their files gone, every one of them is still served.
    for (const std::string& path : paths) std::filesystem::remove(path);
    for (const std::string& path : paths) EXPECT_NE(canvas_image(cache, path, 600), nullptr) << path;

    // Wide pictures, 1.6 MB of pixels each: the least recently used make room, and what the
    // cache holds stays within its bound.
    dir.write("wide.png", solid_png(1400, 410, 0xFF808080));
    PictureSize wide_size;
    for (int i = 0; i < 25; ++i) {
        const std::string path = dir.file("wide-" + std::to_string(i) + ".png");
        std::filesystem::copy_file(dir.file("wide.png"), path);
        const CanvasImage* wide = load_into(cache, path, 1172);
        ASSERT_NE(wide, nullptr);
        wide_size = {wide->width, wide->height};
        // The first large picture is used all along, so it stays.
        ASSERT_NE(canvas_image(cache, paths[0], 600), nullptr) << i;
        EXPECT_LE(cache.pixel_bytes, IMAGE_CACHE_BYTES);
    }
    EXPECT_EQ(cache.entries.count(paths[0]), 1u);
    EXPECT_EQ(cache.entries.count(paths[1]), 0u);
    EXPECT_EQ(cache.entries.count(dir.file("wide-24.png")), 1u);
    EXPECT_EQ(cache.entries.count(dir.file("wide-0.png")), 0u);
    // A picture that made room keeps its size: laying it out needs no decode (its file is gone).
    EXPECT_EQ(picture_info(cache, paths[1]).status, PictureStatus::Sized);
    EXPECT_EQ(picture_info(cache, paths[1]).size, (PictureSize{340, 340}));
    // Drawn again, it is asked for at that size whatever width is asked, and decoded to it.
    EXPECT_GT(wide_size.width, 1100u);
    cache.wanted.clear();
    EXPECT_EQ(canvas_image(cache, dir.file("wide-0.png"), 100), nullptr);
    ASSERT_EQ(cache.wanted, (std::vector<WantedPicture>{{dir.file("wide-0.png"), 100, wide_size}}));
    const PictureLoad wide = load_picture(dir.file("wide-0.png"), 100, wide_size);
    ASSERT_TRUE(wide.image);
    EXPECT_EQ((PictureSize{wide.image->width, wide.image->height}), wide_size);
}

}  // namespace
