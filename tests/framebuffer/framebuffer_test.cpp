/*
 * Tests the framebuffer's flush, close, geometry and opening against device memory made from a
 * memfd. Bytes nothing wrote stay 0xEE and each back pixel differs from every other, so any
 * misplaced, missing or extra copy shows. Flushes are checked for contiguous and padded rows and
 * for mappings shorter than the frame; opening is checked on a missing path and on an empty
 * regular file, where every case must fall back to a RAM buffer and log why.
 */
#include "framebuffer/framebuffer.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "support/fake_curl.h"

namespace {

// Device memory stand-in: a memfd mapped twice, so the test can still read the bytes after
// close_framebuffer has unmapped the framebuffer's own view.
struct FakeDeviceMemory {
    int fd = -1;
    std::size_t len = 0;
    // Handed to the Framebuffer; the destructor leaves it mapped, so each test unmaps it itself or
    // through close_framebuffer.
    std::uint8_t* fb_view = nullptr;
    std::uint8_t* test_view = nullptr;

    explicit FakeDeviceMemory(std::size_t n) : len(n) {
        fd = memfd_create("fake-fb", 0);
        EXPECT_EQ(ftruncate(fd, static_cast<off_t>(n)), 0);
        fb_view = static_cast<std::uint8_t*>(mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        test_view = static_cast<std::uint8_t*>(mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        // 0xEE marks bytes no flush has written.
        std::memset(test_view, 0xEE, n);
    }
    ~FakeDeviceMemory() {
        munmap(test_view, len);
        close(fd);
    }
};

Framebuffer mapped_framebuffer(std::size_t w, std::size_t h, std::size_t stride, FakeDeviceMemory& mem) {
    Framebuffer fb;
    fb.width = w;
    fb.height = h;
    fb.stride = stride;
    fb.back.resize(w * h);
    // Opaque alpha over i + 1 in the low bits keeps every pixel distinct.
    for (std::size_t i = 0; i < fb.back.size(); ++i) fb.back[i] = 0xFF000000u | static_cast<std::uint32_t>(i + 1);
    fb.map = mem.fb_view;
    fb.map_len = mem.len;
    return fb;
}

// memcpy reads the four bytes at any offset, aligned or not.
std::uint32_t device_pixel(const FakeDeviceMemory& mem, std::size_t offset) {
    std::uint32_t v;
    std::memcpy(&v, mem.test_view + offset, 4);
    return v;
}

TEST(FlushFramebuffer, ContiguousRowsCopyWholeFrameAndStopAtShortMapping) {
    struct Case {
        std::size_t map_len;
        std::size_t copied;
    } cases[] = {{4 * 3 * 4, 4 * 3 * 4}, {4 * 3 * 4 + 64, 4 * 3 * 4}, {22, 22}};
    for (const auto& c : cases) {
        FakeDeviceMemory mem(c.map_len);
        Framebuffer fb = mapped_framebuffer(4, 3, 16, mem);
        flush_framebuffer(fb);
        const auto* back = reinterpret_cast<const std::uint8_t*>(fb.back.data());
        EXPECT_EQ(std::memcmp(mem.test_view, back, c.copied), 0) << c.map_len;
        for (std::size_t i = c.copied; i < c.map_len; ++i) ASSERT_EQ(mem.test_view[i], 0xEE) << i;
        // No close_framebuffer here, so the test unmaps the view itself.
        munmap(fb.map, fb.map_len);
    }
}

TEST(FlushFramebuffer, WideStrideCopiesRowByRowAndKeepsPadding) {
    const std::size_t w = 3, h = 4, stride = 20;
    // Stride 20 leaves 8 padding bytes after each 12-byte row; those must stay 0xEE.
    FakeDeviceMemory mem(stride * h);
    Framebuffer fb = mapped_framebuffer(w, h, stride, mem);
    flush_framebuffer(fb);
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) EXPECT_EQ(device_pixel(mem, y * stride + x * 4), fb.back[y * w + x]);
        for (std::size_t b = w * 4; b < stride; ++b) EXPECT_EQ(mem.test_view[y * stride + b], 0xEE);
    }
    munmap(fb.map, fb.map_len);
}

TEST(FlushFramebuffer, WideStrideSkipsRowsBeyondShortMapping) {
    const std::size_t w = 3, h = 4, stride = 20;
    // 56 bytes: row 2 spans 40 to 51, byte 52 must stay unwritten, and row 3 at 60 starts outside.
    FakeDeviceMemory mem(stride * 2 + 12 + 4);  // row 2 fits exactly, row 3 does not start
    Framebuffer fb = mapped_framebuffer(w, h, stride, mem);
    flush_framebuffer(fb);
    EXPECT_EQ(device_pixel(mem, 2 * stride), fb.back[2 * w]);
    EXPECT_EQ(device_pixel(mem, 2 * stride + 8), fb.back[2 * w + 2]);
    EXPECT_EQ(mem.test_view[2 * stride + 12], 0xEE);
    munmap(fb.map, fb.map_len);
}

TEST(CloseFramebuffer, BlanksWholeMappingIncludingHiddenRows) {
    // 4096 bytes, far more than the 48 the frame uses, so close must zero rows no flush reached.
    FakeDeviceMemory mem(4096);
    Framebuffer fb = mapped_framebuffer(4, 3, 16, mem);
    flush_framebuffer(fb);
    close_framebuffer(fb);
    EXPECT_TRUE(std::all_of(mem.test_view, mem.test_view + mem.len, [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(fb.map, nullptr);
    EXPECT_TRUE(fb.back.empty());
}

// Without a mapping (map stays null) flush and close still run and the back buffer is freed.
TEST(FlushFramebuffer, RamFallbackTouchesNothing) {
    Framebuffer fb;
    fb.width = 2;
    fb.height = 2;
    fb.stride = 8;
    fb.back.assign(4, 1);
    flush_framebuffer(fb);
    close_framebuffer(fb);
    EXPECT_TRUE(fb.back.empty());
}

// A zero width or height takes both fallback sizes; a nonzero line_length is kept even then
// (8192), and a zero one becomes width * 4 (640 * 4 = 2560, 1024 * 4 = 4096).
TEST(ScreenGeometry, ReportedSizeWinsOnlyWhenComplete) {
    struct Case {
        std::size_t xres, yres, line_length, fallback_w, fallback_h;
        ScreenGeometry want;
    } cases[] = {
        {1280, 720, 5120, 1024, 768, {1280, 720, 5120}},
        {1024, 768, 4352, 1280, 720, {1024, 768, 4352}},  // padded device rows
        {0, 720, 0, 1024, 768, {1024, 768, 4096}},
        {1280, 0, 8192, 1280, 720, {1280, 720, 8192}},
        {0, 0, 0, 1280, 720, {1280, 720, 5120}},
        {640, 480, 0, 1024, 768, {640, 480, 2560}},
    };
    for (const auto& c : cases) {
        const ScreenGeometry g = screen_geometry(c.xres, c.yres, c.line_length, c.fallback_w, c.fallback_h);
        EXPECT_EQ(g.width, c.want.width) << c.xres << "x" << c.yres;
        EXPECT_EQ(g.height, c.want.height) << c.xres << "x" << c.yres;
        EXPECT_EQ(g.stride, c.want.stride) << c.xres << "x" << c.yres;
    }
}

struct OpenCase {
    const char* name;
    bool fixed;
    bool simulator;
    // want_w and want_h are also the size passed to open_framebuffer_full; the fixed opener is
    // expected to give 1024 by 768 on its own.
    bool regular_file;  // a file the framebuffer ioctls fail on, and whose mapping fails
    std::size_t want_w, want_h;
    const char* want_log;
};

TEST(OpenFramebuffer, FallbacksLogAndLeaveAUsableRamBuffer) {
    TempDir dir;
    // An empty regular file: the ioctls and the mapping both fail on it.
    dir.write("fb0", "");
    const OpenCase cases[] = {
        {"full missing", false, false, false, 1280, 720,
         "[Framebuffer] Notice: Could not open /dev/fb0 (No such file or directory (os error 2)). "
         "Initializing Desktop Simulator mode.\n"},
        {"full forced", false, true, true, 1024, 768,
         "[Framebuffer] Notice: Could not open /dev/fb0 (Forced simulator mode). Initializing Desktop "
         "Simulator mode.\n"},
        {"full unmappable", false, false, true, 1280, 720,
         "[Framebuffer] Warning: mmap /dev/fb0 failed. Running in emulator mode.\n"},
        {"fixed missing", true, false, false, 1024, 768,
         "[Framebuffer] Notice: Could not open /dev/fb0 (No such file or directory (os error 2)). "
         "Running headless in RAM.\n"},
        {"fixed unmappable", true, false, true, 1024, 768,
         "[Framebuffer] Warning: mmap /dev/fb0 failed. Running headless in RAM.\n"},
    };
    for (const auto& c : cases) {
        const std::string path = c.regular_file ? dir.file("fb0") : dir.file("missing");
        testing::internal::CaptureStderr();
        Framebuffer fb = c.fixed ? open_framebuffer_fixed(path)
                                 : open_framebuffer_full(c.want_w, c.want_h, c.simulator, path);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.want_log) << c.name;
        EXPECT_EQ(fb.width, c.want_w) << c.name;
        EXPECT_EQ(fb.height, c.want_h) << c.name;
        EXPECT_EQ(fb.stride, c.want_w * 4) << c.name;
        EXPECT_EQ(fb.map, nullptr) << c.name;
        EXPECT_EQ(fb.map_len, 0u) << c.name;
        EXPECT_EQ(fb.fd, -1) << c.name;
        ASSERT_EQ(fb.back.size(), c.want_w * c.want_h) << c.name;
        // Every fallback leaves a RAM buffer filled with BACKGROUND_COLOR, with no mapping and fd
        // -1.
        EXPECT_TRUE(std::all_of(fb.back.begin(), fb.back.end(), [](std::uint32_t p) { return p == BACKGROUND_COLOR; }));
        close_framebuffer(fb);
    }
}

}  // namespace
