/*
 * Checks the screenshot writer end to end. Each test fills a framebuffer held in memory, saves it
 * to a temporary file and reads the file back. Files are read back through independent decoders:
 * stb_image for PNG and libwebp for WebP. The PNG path first checks each chunk CRC and the zlib
 * stream itself, because stb_image accepts some faults that a strict reader rejects. The pixels
 * that come back are compared with the framebuffer after it has been unpacked to RGBA. Other tests
 * cover rejected paths, the log lines and the full capture run, which also closes the framebuffer.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <webp/decode.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "embedded_font.h"
#include "framebuffer/framebuffer.h"
#include "graphics/canvas.h"
#include "keyboard/keyboard.h"
#include "main/app_state.h"
#include "main/home_content.h"
#include "main/screenshot/screenshot.h"
#include "support/fake_curl.h"
#include "ui/frame.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The stride is in bytes, at four per pixel. `back` holds one packed 0xAARRGGBB word per pixel,
// and every pixel starts as BACKGROUND_COLOR.
Framebuffer ram_framebuffer(std::size_t width, std::size_t height) {
    Framebuffer fb;
    fb.width = width;
    fb.height = height;
    fb.stride = width * 4;
    fb.back.assign(width * height, BACKGROUND_COLOR);
    return fb;
}

// Every channel varies across the picture, alpha included, so swapped bytes show.
Framebuffer patterned_framebuffer(std::size_t width = 7, std::size_t height = 5) {
    Framebuffer fb = ram_framebuffer(width, height);
    for (std::size_t i = 0; i < fb.back.size(); ++i) {
        const auto v = static_cast<std::uint32_t>(i);
        // Alpha, red, green and blue each follow a different step per pixel. For example, pixel 1
        // is 0x45 alpha, 0x25 red, 0xF4 green and 0x03 blue, so 0x4525F403.
        fb.back[i] = (0x40u + v * 5) << 24 | (v * 37 & 0xFF) << 16 | (255 - v * 11) << 8 | (v * 3 & 0xFF);
    }
    fb.back[0] = 0x00FFFFFF;  // fully transparent white
    return fb;
}

// Unpacks each 0xAARRGGBB word into R, G, B, A byte order, the order both decoders return. For
// example, 0x4525F403 becomes 25 F4 03 45.
std::vector<std::uint8_t> rgba_of(const Framebuffer& fb) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t p : fb.back) {
        out.insert(out.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                               static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)});
    }
    return out;
}

struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

std::uint32_t be32(const std::string& bytes, std::size_t at) {
    // Each byte passes through unsigned char first, so a byte of 0x80 or above is not
    // sign-extended into the higher bits.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
           static_cast<unsigned char>(bytes[at + 3]);
}

// What lenient decoders let through: every chunk's CRC, and one zlib stream (checksum included)
// that holds exactly the filtered rows, with nothing after its end.
bool png_is_strictly_valid(const std::string& bytes, std::size_t width, std::size_t height) {
    std::string image_data;
    // Skips the 8-byte PNG signature. Each chunk is a 4-byte length, a 4-byte type, the data and a
    // 4-byte CRC, which is 12 bytes plus the data length.
    std::size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const std::uint32_t len = be32(bytes, at);
        if (at + 12 + len > bytes.size()) return false;
        const auto* type = reinterpret_cast<const Bytef*>(bytes.data() + at + 4);
        // The CRC covers the type and the data, so len + 4 bytes starting at the type.
        if (crc32(0, type, len + 4) != be32(bytes, at + 8 + len)) return false;
        if (bytes.compare(at + 4, 4, "IDAT") == 0) image_data.append(bytes, at + 8, len);
        at += 12 + len;
    }
    // Each row needs one filter byte plus 4 bytes per pixel, and one spare byte is added on top.
    // For 7x5 the buffer is 5 * (1 + 28) + 1 = 146 bytes, and exactly 145 must come out. A stream
    // that inflates past 145 fills the spare byte or overflows, and the check fails.
    std::string rows(height * (1 + width * 4) + 1, '\0');
    uLongf rows_len = rows.size();
    uLong used = image_data.size();
    // `at` must land exactly on the end of the file, so no partial chunk remains. `used` must
    // equal the whole IDAT data, so nothing follows the zlib stream.
    return at == bytes.size() &&
           uncompress2(reinterpret_cast<Bytef*>(rows.data()), &rows_len,
                       reinterpret_cast<const Bytef*>(image_data.data()), &used) == Z_OK &&
           used == image_data.size() && rows_len == rows.size() - 1;
}

std::optional<Decoded> decode_png(const std::string& bytes) {
    // An 8-bit RGBA PNG: bit depth 8 and colour type 6 in the header chunk.
    if (bytes.size() < 26 || bytes[24] != 8 || bytes[25] != 6) return std::nullopt;
    // Offsets 16 and 20 are the width and height fields of the header chunk, which sits right
    // after the signature, the length field and the type field.
    if (!png_is_strictly_valid(bytes, be32(bytes, 16), be32(bytes, 20))) return std::nullopt;
    Decoded d;
    int channels = 0;
    // Asking for 4 channels makes stb_image return RGBA whatever the file stores. `channels`
    // receives the file's own channel count and is not used.
    stbi_uc* px = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                                        &d.width, &d.height, &channels, 4);
    if (px == nullptr) return std::nullopt;
    d.rgba.assign(px, px + static_cast<std::size_t>(d.width) * d.height * 4);
    stbi_image_free(px);
    return d;
}

std::optional<Decoded> decode_webp(const std::string& bytes) {
    // Lossless WebP keeps its bitstream in a "VP8L" chunk.
    if (bytes.size() < 16 || bytes.compare(12, 4, "VP8L") != 0) return std::nullopt;
    Decoded d;
    auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::uint8_t* px = WebPDecodeRGBA(data, bytes.size(), &d.width, &d.height);
    if (px == nullptr) return std::nullopt;
    d.rgba.assign(px, px + static_cast<std::size_t>(d.width) * d.height * 4);
    WebPFree(px);
    return d;
}

TEST(Screenshot, WritesTheBackBufferExactlyAsPngOrLosslessWebp) {
    const Framebuffer fb = patterned_framebuffer();
    struct Case {
        const char* name;
        std::optional<Decoded> (*decode)(const std::string&);
    };
    // The format comes from the last extension and ignores case: ".apng" is written as PNG, and
    // "v1.2.shot.png" is read by its final ".png".
    const Case cases[] = {{"shot.png", decode_png},  {"SHOT.PNG", decode_png},   {"anim.apng", decode_png},
                          {"shot.webp", decode_webp}, {"Shot.WebP", decode_webp}, {"v1.2.shot.png", decode_png}};
    TempDir dir;
    for (const Case& c : cases) {
        const auto error = save_screenshot(fb, dir.file(c.name));
        ASSERT_EQ(error, std::nullopt) << c.name;
        const auto decoded = c.decode(read_file(dir.file(c.name)));
        ASSERT_TRUE(decoded) << c.name << " is not in the expected encoding";
        EXPECT_EQ(decoded->width, 7);
        EXPECT_EQ(decoded->height, 5);
        EXPECT_EQ(decoded->rgba, rgba_of(fb)) << c.name;
    }
}

// Both encoders are this program's own: PNG rows of large pictures are packed in bands joined into
// one stream, WebP copies runs from the left and rows from above. Single rows and columns, uneven
// bands (250 rows in 3) and a screen-sized picture all decode to the same pixels.
TEST(Screenshot, AnySizeDecodesToTheSamePixels) {
    // The 5x250 picture splits into uneven PNG bands. 1280x720 is the screen size.
    const std::pair<std::size_t, std::size_t> sizes[] = {{1, 1}, {3, 2}, {1, 9}, {9, 13}, {5, 250}, {1280, 720}};
    struct Format {
        const char* name;
        std::optional<Decoded> (*decode)(const std::string&);
    };
    const Format formats[] = {{"shot.png", decode_png}, {"shot.webp", decode_webp}};
    TempDir dir;
    for (const auto& [width, height] : sizes) {
        Framebuffer fb = patterned_framebuffer(width, height);
        // Short runs, one long run (over the 4096 pixels one copy can take, on the big picture) and
        // repeated rows, as a real frame has them.
        for (std::size_t i = 0; i + 6 < fb.back.size(); i += 11) std::fill_n(fb.back.begin() + static_cast<std::ptrdiff_t>(i) + 1, 5, fb.back[i]);
        // One opaque colour covers the second quarter of the pixels. On 1280x720 that is 230400
        // pixels in one run.
        std::fill(fb.back.begin() + static_cast<std::ptrdiff_t>(fb.back.size() / 4),
                  fb.back.begin() + static_cast<std::ptrdiff_t>(fb.back.size() / 2), 0xFF0B0F19u);
        // Every third row from row 2 onward copies the row above it.
        for (std::size_t y = 2; y < height; y += 3) {
            std::copy_n(fb.back.begin() + static_cast<std::ptrdiff_t>((y - 1) * width), width,
                        fb.back.begin() + static_cast<std::ptrdiff_t>(y * width));
        }
        for (const Format& f : formats) {
            ASSERT_EQ(save_screenshot(fb, dir.file(f.name)), std::nullopt) << f.name << " " << width << "x" << height;
            const auto decoded = f.decode(read_file(dir.file(f.name)));
            ASSERT_TRUE(decoded) << f.name << " " << width << "x" << height;
            EXPECT_EQ(decoded->width, static_cast<int>(width));
            EXPECT_EQ(decoded->height, static_cast<int>(height));
            // EXPECT_TRUE on `==` keeps a failing comparison from printing millions of bytes for
            // the large picture.
            EXPECT_TRUE(decoded->rgba == rgba_of(fb)) << f.name << " " << width << "x" << height;
        }
    }
}

// Green values with Fibonacci frequencies give a plain Huffman code longer than the 15 bits the
// format allows; the written code must be limited and still decode.
TEST(Screenshot, WebpOfSkewedColoursDecodes) {
    std::vector<std::uint32_t> pixels;
    std::uint32_t a = 1, b = 1;
    // Green g appears Fibonacci(g + 1) times, which is 1, 1, 2, 3, 5 and so on. The 22 greens make
    // 46367 pixels in total.
    for (std::uint32_t green = 0; green < 22; ++green) {
        for (std::uint32_t k = 0; k < a; ++k) {
            const auto i = static_cast<std::uint32_t>(pixels.size());
            // Red is i mod 251 and blue is i / 251 mod 256, so no two pixels repeat below 64256.
            // Only the green channel is skewed.
            pixels.push_back(0xFF000000u | (i % 251) << 16 | green << 8 | (i / 251 % 256));  // no two alike
        }
        std::tie(a, b) = std::make_pair(b, a + b);
    }
    // 46367 / 100 gives a width of 463. Only the first 46300 pixels are copied, so the last 67
    // pixels of the most frequent green are dropped.
    Framebuffer fb = ram_framebuffer(pixels.size() / 100, 100);
    std::copy_n(pixels.begin(), fb.back.size(), fb.back.begin());
    TempDir dir;
    ASSERT_EQ(save_screenshot(fb, dir.file("skewed.webp")), std::nullopt);
    const auto decoded = decode_webp(read_file(dir.file("skewed.webp")));
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->rgba == rgba_of(fb));
}

TEST(Screenshot, FailsOnPathsItCannotWriteAndLeavesOnlyWhatWasCreated) {
    struct Case {
        const char* name;
        // When the extension is unknown or the folder is missing, no file is created at all.
        bool leaves_empty_file;  // the format is known, so the file is created before encoding fails
        const char* error_part;
    };
    // JPEG-family names fail because the encoder takes no RGBA. GIF and QOI have no writer. ".png"
    // alone counts as a name with no extension.
    const Case cases[] = {
        {"shot.jpg", true, "RGBA"},
        {"shot.JPEG", true, "RGBA"},
        {"shot.jfif", true, "RGBA"},
        {"shot.gif", true, "cannot be written"},
        {"shot.QOI", true, "cannot be written"},
        {"shot", false, "format could not be determined"},
        {"shot.txt", false, "format could not be determined"},
        {"shot.", false, "format could not be determined"},
        {".png", false, "format could not be determined"},
        {"missing/shot.png", false, "No such file or directory (os error 2)"},
    };
    const Framebuffer fb = patterned_framebuffer();
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.file(c.name);
        const auto error = save_screenshot(fb, path);
        ASSERT_TRUE(error) << c.name;
        EXPECT_THAT(*error, HasSubstr(c.error_part)) << c.name;
        EXPECT_EQ(fs::exists(path), c.leaves_empty_file) << c.name;
        if (c.leaves_empty_file) {
            EXPECT_EQ(fs::file_size(path), 0u) << c.name;
        }
    }
    // An existing file under a known format is truncated even though nothing is written into it.
    dir.write("old.jpg", "previous content");
    // A returned error message converts to true.
    EXPECT_TRUE(save_screenshot(fb, dir.file("old.jpg")));
    EXPECT_EQ(fs::file_size(dir.file("old.jpg")), 0u);
}

TEST(Screenshot, LogsTheOutcome) {
    const Framebuffer fb = patterned_framebuffer();
    TempDir dir;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(save_screenshot_logged(fb, dir.file("ok.png")));
    EXPECT_FALSE(save_screenshot_logged(fb, dir.file("bad")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Native] Screenshot saved successfully: " + dir.file("ok.png") + "\n" +
                  "[Native] Failed to save screenshot: " + *save_screenshot(fb, dir.file("bad")) + "\n");
}

// The run saves exactly the frame the drawing code produces for the state, then releases the
// framebuffer; its status is 0 also when the file cannot be written.
TEST(Screenshot, RunSavesTheRenderedFrameAndClosesTheFramebuffer) {
    struct Case {
        const char* name;
        bool tools_menu;
        bool saved;
    };
    const Case cases[] = {{"home.png", false, true}, {"menu.png", true, true}, {"home.jpg", false, false}};
    // The test needs the embedded font to render frames. If loading fails, the check fails with
    // the font's error.
    auto font = load_font(embedded_font());
    ASSERT_TRUE(font) << font.error;
    TempDir dir;
    for (const Case& c : cases) {
        // The reference frame is drawn by render_frame into its own framebuffer, from a state
        // built the same way as the one given to run_screenshot.
        Framebuffer expected_fb = ram_framebuffer(320, 240);
        Canvas expected_canvas{*font, expected_fb};
        AppState expected_app = make_app_state(build_home_links(), build_default_news());
        expected_app.menu_open = c.tools_menu;
        const Keyboard keyboard;
        render_frame(expected_canvas, expected_app, keyboard);

        Framebuffer fb = ram_framebuffer(320, 240);
        Canvas canvas{*font, fb};
        AppState app = make_app_state(build_home_links(), build_default_news());
        app.menu_open = c.tools_menu;
        const std::string path = dir.file(c.name);
        testing::internal::CaptureStderr();
        // run_screenshot logs a capture line, saves the frame, logs the outcome and clears
        // `fb.back`. For "home.jpg" it still returns 0 even though the save fails.
        const int status = run_screenshot(canvas, app, keyboard, fb, path);
        const std::string log = testing::internal::GetCapturedStderr();

        EXPECT_EQ(status, 0);
        EXPECT_THAT(log, StartsWith("[Native] Capturing verification screenshot to: " + path + "\n"));
        EXPECT_THAT(log, HasSubstr(c.saved ? "[Native] Screenshot saved successfully: " + path + "\n"
                                           : std::string("[Native] Failed to save screenshot: ")));
        EXPECT_THAT(log, ::testing::Not(HasSubstr("Cleaning up")));
        EXPECT_TRUE(fb.back.empty()) << "framebuffer not closed";
        if (!c.saved) continue;
        // The file is compared against the separately rendered reference, so any difference
        // between the capture path and render_frame shows up as a pixel mismatch.
        const auto decoded = decode_png(read_file(path));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->rgba, rgba_of(expected_fb)) << c.name;
    }
}

}  // namespace
