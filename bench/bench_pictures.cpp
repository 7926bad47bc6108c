// Pictures: what the checks made before decoding cost on ordinary pictures, against the decode
// itself; what decoding in a child adds to an ordinary picture; the peak memory and processor time of each hostile shape a page can send (each loaded
// in a child process of its own, so its peak is its own); and a text-size change on a page of
// twenty loaded 2048 x 2048 pictures. Times are also given as multiples of a memcpy of the
// decoded picture's bytes (or a memset of the screen) measured in the same run.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webp/encode.h>

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/canvas_fixture.h"
#include "pictures/image_cache.h"
#include "pictures/decode_host.h"
#include "pictures/picture_decode.h"
#include "pictures/isolated_decode.h"
#include "graphics/layout.h"
#include "pictures/png_check.h"
#include "main/app_state.h"
#include "memset_baseline.h"
#include "support/picture_shapes.h"
#include "ui/page_view.h"

namespace {

using namespace picture_shapes;
using Clock = std::chrono::steady_clock;

// A photograph-like picture: smooth gradients, a few shapes and some grain.
std::vector<std::uint8_t> photo_rgba(int w, int h) {
    // Each pixel takes one step of a linear congruential generator; bits 16 to 19 of the state
    // give a grain from -8 to +7 that is added to all three colour channels.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    std::uint32_t state = 1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            state = state * 1103515245u + 12345u;
            const int grain = static_cast<int>((state >> 16) & 15) - 8;
            // Pixels within h/4 of the point (w/3, h/2) form a disc with a flat green of 200. For
            // 800 x 600 that is a radius of 150 around (266, 300).
            const bool disc = std::hypot(x - w / 3, y - h / 2) < h / 4;
            std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * w + x) * 4;
            p[0] = static_cast<std::uint8_t>(std::clamp(x * 255 / w + grain, 0, 255));
            p[1] = static_cast<std::uint8_t>(std::clamp((disc ? 200 : y * 255 / h) + grain, 0, 255));
            p[2] = static_cast<std::uint8_t>(std::clamp(128 + grain + (x ^ y) % 32, 0, 255));
            p[3] = 255;
        }
    }
    return rgba;
}

// A screenshot-like picture: flat panels with rows of "text".
std::vector<std::uint8_t> flat_rgba(int w, int h) {
    // The panels alternate like a checkerboard of 200 x 150 cells. Ink falls only in the first 14
    // rows of every 24, on a diagonal pattern, and never in the first 21 columns of a panel.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool panel = (x / 200 + y / 150) % 2 == 0;
            const bool ink = (y % 24 < 14) && ((x * 7 + y * 3) % 11 < 4) && (x % 200 > 20);
            std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * w + x) * 4;
            p[0] = ink ? 20 : panel ? 240 : 30;
            p[1] = ink ? 20 : panel ? 240 : 41;
            p[2] = ink ? 20 : panel ? 235 : 59;
            p[3] = 255;
        }
    }
    return rgba;
}

// A PNG as common encoders write it: every row Paeth-filtered, zlib at its default level.
std::string paeth_png(const std::vector<std::uint8_t>& rgba, int w, int h) {
    const std::size_t stride = static_cast<std::size_t>(w) * 4;
    std::string raw;
    raw.reserve((stride + 1) * h);
    auto at = [&](int x, int y, int c) -> int {
        // Samples left of column 0 or above row 0 read as 0, as the Paeth filter needs for the
        // first row and column.
        return x < 0 || y < 0 ? 0 : rgba[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4 + c];
    };
    for (int y = 0; y < h; ++y) {
        // Each row of the unpacked data starts with its filter-type byte. That is why the reserve
        // above allows stride + 1 bytes per row.
        raw += '\x04';
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 4; ++c) {
                // The Paeth predictor uses a (left), b (above) and d (upper left). It picks
                // whichever is closest to a + b - d, with ties going to a and then b. With a=10,
                // b=20, d=15: p=15, pa=5, pb=5, pd=0, so d is chosen.
                const int a = at(x - 1, y, c), b = at(x, y - 1, c), d = at(x - 1, y - 1, c);
                const int p = a + b - d, pa = std::abs(p - a), pb = std::abs(p - b), pd = std::abs(p - d);
                const int pred = pa <= pb && pa <= pd ? a : pb <= pd ? b : d;
                // The difference is stored modulo 256 through the char cast. A sample of 5
                // predicted as 10 is written as 251.
                raw += static_cast<char>(at(x, y, c) - pred);
            }
        }
    }
    // compressBound gives the worst-case packed size. compress2 then lowers size to the real
    // length, and the resize trims to it.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION);
    packed.resize(size);
    std::string ihdr;
    append_be32(ihdr, static_cast<std::uint32_t>(w));
    append_be32(ihdr, static_cast<std::uint32_t>(h));
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    std::string png = "\x89PNG\r\n\x1a\n";
    append_png_chunk(png, "IHDR", ihdr);
    append_png_chunk(png, "IDAT", packed);
    append_png_chunk(png, "IEND", "");
    return png;
}

// Matches the write callback of stb_image_write. The encoder calls it with each piece of output,
// and it appends that piece to the std::string passed as context.
void append_to(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// Kinds of picture measured: a photograph as PNG, JPEG and WebP, a screenshot as PNG.
enum Kind { PHOTO_PNG, SCREEN_PNG, PHOTO_JPEG, PHOTO_WEBP };

// Both PNG kinds decode as PNG. The switch covers every enumerator, so the final return is reached
// only for a value outside the enum.
PictureFormat format_of(Kind kind) {
    switch (kind) {
        case PHOTO_PNG:
        case SCREEN_PNG: return PictureFormat::Png;
        case PHOTO_JPEG: return PictureFormat::Jpeg;
        case PHOTO_WEBP: return PictureFormat::Webp;
    }
    return PictureFormat::Png;
}

// The screenshot kind is built from flat_rgba and every other kind from photo_rgba. It is then
// encoded in the kind's format: Paeth PNG, JPEG at quality 85, or lossy WebP at quality 80.
std::vector<std::uint8_t> ordinary_picture(Kind kind, int w, int h) {
    const auto rgba = kind == SCREEN_PNG ? flat_rgba(w, h) : photo_rgba(w, h);
    const PictureFormat format = format_of(kind);
    std::string out;
    if (format == PictureFormat::Png) out = paeth_png(rgba, w, h);
    if (format == PictureFormat::Jpeg) stbi_write_jpg_to_func(append_to, &out, w, h, 4, rgba.data(), 85);
    if (format == PictureFormat::Webp) {
        std::uint8_t* data = nullptr;
        // The stride is w * 4 bytes of RGBA. libwebp allocates the output, so it is released with
        // WebPFree after being copied into out.
        const std::size_t size = WebPEncodeRGBA(rgba.data(), w, h, w * 4, 80, &data);
        out.assign(reinterpret_cast<const char*>(data), size);
        WebPFree(data);
    }
    return {out.begin(), out.end()};
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The checks every picture goes through before its decoder, against the decode itself.
void BM_ChecksAgainstDecode(benchmark::State& state) {
    // kind, w and h come from the Args rows below, in the order given by ArgNames.
    const auto kind = static_cast<Kind>(state.range(0));
    const PictureFormat format = format_of(kind);
    const int w = static_cast<int>(state.range(1));
    const int h = static_cast<int>(state.range(2));
    const auto bytes = ordinary_picture(kind, w, h);
    double checks = 0;
    double decode = 0;
    // The checks and the decode are timed separately within each iteration. The framework's own
    // time therefore covers both, and the counters split them.
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(decode_refusal(format, bytes));
        // A PNG's data chunks are joined before it is decoded, so its unpacking can be held.
        if (format == PictureFormat::Png) benchmark::DoNotOptimize(png_with_joined_data(bytes));
        checks += seconds_since(start);
        start = Clock::now();
        auto image = decode_picture(format, bytes);
        benchmark::DoNotOptimize(image);
        decode += seconds_since(start);
        // A picture that does not decode stops the benchmark with an error rather than reporting
        // the time of a failed decode.
        if (!image) state.SkipWithError("not decoded");
    }
    // All counters are averages per iteration, except checks_x_decode, which divides the two
    // totals. The memcpy floor is over the decoded RGBA bytes: for 800 x 600 that is 1,920,000
    // bytes, converted here from nanoseconds to seconds.
    const double n = static_cast<double>(state.iterations());
    const double copy = memcpy_ns(static_cast<std::size_t>(w) * h * 4) / 1e9;
    state.counters["file_kB"] = static_cast<double>(bytes.size()) / 1000.0;
    state.counters["checks_ms"] = checks / n * 1000.0;
    state.counters["decode_ms"] = decode / n * 1000.0;
    state.counters["checks_x_decode"] = checks / decode;
    state.counters["checks_x_memcpy"] = checks / n / copy;
    state.counters["decode_x_memcpy"] = decode / n / copy;
}
BENCHMARK(BM_ChecksAgainstDecode)
    ->ArgNames({"kind", "w", "h"})
    ->Args({PHOTO_PNG, 800, 600})
    ->Args({PHOTO_PNG, 1600, 1200})
    ->Args({SCREEN_PNG, 1280, 720})
    ->Args({SCREEN_PNG, 2048, 2048})
    ->Args({PHOTO_JPEG, 1200, 800})
    ->Args({PHOTO_JPEG, 2048, 2048})
    ->Args({PHOTO_WEBP, 1200, 800})
    ->Unit(benchmark::kMillisecond);

// What decoding in a child adds to an ordinary picture of about a megapixel: the child's start
// and end, and the pixels handed back through a pipe, against the same load in this process.
void BM_DecodeChildAgainstInProcess(benchmark::State& state) {
    const auto kind = static_cast<Kind>(state.range(0));
    const int w = static_cast<int>(state.range(1));
    const int h = static_cast<int>(state.range(2));
    const auto bytes = ordinary_picture(kind, w, h);
    // The process id in the name keeps runs in parallel from writing to the same file.
    const std::string path = "/tmp/bench_pictures_" + std::to_string(getpid()) + ".img";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    // The decode host is started once, outside the timed loop, before the first isolated load.
    start_decode_host();
    double here = 0;
    double there = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        // Both loads get the same arguments, so the check below can require them to give equal
        // results.
        const PictureLoad in_process = load_picture(path, 1172);
        here += seconds_since(start);
        start = Clock::now();
        const PictureLoad in_child = load_picture_isolated(path, 1172, std::nullopt);
        there += seconds_since(start);
        if (!in_child.image || in_child != in_process) state.SkipWithError("not the same picture");
    }
    std::filesystem::remove(path);
    const double n = static_cast<double>(state.iterations());
    const double copy = memcpy_ns(static_cast<std::size_t>(w) * h * 4) / 1e9;
    state.counters["in_process_ms"] = here / n * 1000.0;
    state.counters["in_child_ms"] = there / n * 1000.0;
    // Example: 20 ms in process and 23 ms in the child give added_ms 3 and added_x_decode 0.15.
    state.counters["added_ms"] = (there - here) / n * 1000.0;
    state.counters["added_x_decode"] = (there - here) / here;
    state.counters["added_x_memcpy"] = (there - here) / n / copy;
}
BENCHMARK(BM_DecodeChildAgainstInProcess)
    ->ArgNames({"kind", "w", "h"})
    ->Args({PHOTO_JPEG, 1280, 800})
    ->Args({PHOTO_PNG, 1280, 800})
    ->Args({PHOTO_WEBP, 1280, 800})
    ->Unit(benchmark::kMillisecond);

// Finds the first line of /proc/self/status that starts with key (rfind at position 0 is a prefix
// test). std::stol then skips the whitespace after the key and reads the number in kB. It returns
// -1 if no line matches.
long status_kb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
    }
    return -1;
}

// User plus system processor time of this process, as whole seconds plus microseconds.
double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Shape {
    const char* name;
    std::string (*make)();
};

// Each entry's index is the argument of BM_HostileShape, so the order here is the order of the
// reported runs.
const Shape SHAPES[] = {
    {"png 1x1 unpacking to 1 GiB", [] { return zero_png(PngHeader{1, 1, 8, 6, false}, 1ull << 30); }},
    {"png 1x1 bomb of 2.45 MB", [] { return png_bomb_of_size(2'450'000); }},
    {"png 16-bit interlaced 2048", [] { return zero_png(PngHeader{2048, 2048, 16, 6, true}); }},
    {"jpeg 2048 scans in 10 kB", [] { return jpeg_with_scans(2048, 2048, scans_for_size(10'000)); }},
    {"jpeg 2048 scans in 200 kB", [] { return jpeg_with_scans(2048, 2048, scans_for_size(200'000)); }},
    // The costliest pictures still shown.
    {"png 8-bit interlaced RGBA 2048", [] { return zero_png(PngHeader{2048, 2048, 8, 6, true}); }},
    {"jpeg 2048 grey, 45 full scans", [] { return jpeg_with_scans(2048, 2048, 45, false); }},
    {"jpeg 2048 colour, 43 progressive scans", [] { return jpeg_with_scans(2048, 2048, 43, true, 3); }},
    {"png 16-bit RGB 2048", [] { return zero_png(PngHeader{2048, 2048, 16, 2, false}); }},
    {"webp lossless 2048", [] {
         const auto rgba = flat_rgba(2048, 2048);
         std::uint8_t* data = nullptr;
         const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), 2048, 2048, 2048 * 4, &data);
         std::string out(reinterpret_cast<const char*>(data), size);
         WebPFree(data);
         return out;
     }},
};

// One load of the shape in a child process: what it added to the peak, and its processor time.
void BM_HostileShape(benchmark::State& state) {
    const Shape& shape = SHAPES[state.range(0)];
    const std::string path = "/tmp/bench_pictures_" + std::to_string(getpid()) + ".img";
    std::ofstream(path, std::ios::binary) << shape.make();
    // Zeroed so that a child that writes nothing leaves the counters at 0.
    double result[3] = {0, 0, 0};
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) return state.SkipWithError("pipe");
        const pid_t pid = fork();
        // The child records its resident size before the load. After the load, the high-water mark
        // minus that size, divided by 1024, gives the megabytes the load added.
        if (pid == 0) {
            const long before = status_kb("VmRSS:");
            const double cpu = cpu_seconds();
            // The decoders' messages are sent to /dev/null. If the redirection failed, the child
            // exits with status 1 after writing its result.
            std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
            const bool shown = load_picture(path, 1172).image.has_value();
            const double out[3] = {static_cast<double>(status_kb("VmHWM:") - before) / 1024.0, cpu_seconds() - cpu,
                                   shown ? 1.0 : 0.0};
            // _exit ends the child without running this process's atexit handlers or flushing the
            // stdio buffers it inherited.
            if (write(fds[1], out, sizeof out) != sizeof out || quiet == nullptr) _exit(1);
            _exit(0);
        }
        // The parent closes its copy of the write end. A child that dies without writing then
        // makes the read return short instead of blocking.
        close(fds[1]);
        if (read(fds[0], result, sizeof result) != sizeof result) state.SkipWithError("child failed");
        close(fds[0]);
        // Reaps the child so that no zombie is left behind for the next shape.
        waitpid(pid, nullptr, 0);
    }
    std::filesystem::remove(path);
    state.SetLabel(shape.name);
    // The counters come from the last iteration. With Iterations(1), that is the single load.
    state.counters["added_peak_MB"] = result[0];
    state.counters["cpu_ms"] = result[1] * 1000.0;
    state.counters["shown"] = result[2];
}
// DenseRange gives one run per entry of SHAPES, from 0 to its last index.
BENCHMARK(BM_HostileShape)->DenseRange(0, std::size(SHAPES) - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

// A text-size change on a page of twenty loaded 2048 x 2048 pictures at 1280 x 720: the page laid
// out again and the next frame drawn.
void BM_TextSizeChangeTwentyPictures(benchmark::State& state) {
    constexpr std::int32_t W = 1280, H = 720;
    const std::string dir = "/tmp/bench_pictures_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    // One 2048 x 2048 file is written to twenty paths, so every picture has the same cost.
    const std::string file = zero_png(PngHeader{2048, 2048, 8, 6, false});
    TestScreen screen(W, H, Palette::BACKGROUND);
    AppState app;
    app.cursor_mode = false;
    Page page;
    page.site = "example.com";
    for (int i = 0; i < 20; ++i) {
        const std::string path = dir + "/p" + std::to_string(i) + ".png";
        std::ofstream(path, std::ios::binary) << file;
        // Decoded once, as its fetch brings it.
        store_picture(screen.canvas.image_cache, path, load_picture(path, picture_fit_width(W - 88)));
        Block block{"Ảnh " + std::to_string(i), {}, path, "https://img.example/p.png", true, false, BlockKind::Image};
        page.blocks.push_back(std::move(block));
        // Each picture is followed by a paragraph, so the page has 40 blocks.
        page.blocks.push_back(Block{"Đoạn văn dưới ảnh.", {}, {}, {}, false, false, BlockKind::Paragraph});
    }
    app.page = std::move(page);
    // The first draw happens outside the timing.
    draw_page(screen.canvas, app, W, H);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(W) * H);
    const double memset_ns = memset_nanoseconds(pixels);
    float scale = 1.0f;
    const auto start = Clock::now();
    for (auto _ : state) {
        // The scale alternates between 1.0 and 1.25, so every iteration is a real change of text
        // size.
        scale = scale == 1.0f ? 1.25f : 1.0f;
        app.font_scale = scale;
        layout_page(*app.page, screen.canvas, W - 88, H, scale);
        // The scroll is set from the max_scroll of the new layout, so the drawn frame is the
        // middle of the page at that size.
        app.page->scroll = app.page->max_scroll / 2;
        draw_page(screen.canvas, app, W, H);
    }
    report_against_memset(state, per_iteration_ns(state, start), memset_ns);
    // Read after all the re-layouts, this shows how many decoded pictures the cache still holds.
    state.counters["decoded_kept"] = static_cast<double>(screen.canvas.image_cache.entries.size());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_TextSizeChangeTwentyPictures)->Unit(benchmark::kMillisecond);

}  // namespace
