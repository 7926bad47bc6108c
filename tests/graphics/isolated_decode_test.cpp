#include "graphics/isolated_decode.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "graphics/decode_host.h"
#include "picture_files.h"
#include "support/build_kind.h"
#include "support/child_processes.h"
#include "support/fake_curl.h"
#include "support/leftovers.h"
#include "support/picture_shapes.h"
#include "web_engine/work_stop.h"

namespace {

using namespace picture_files;
using namespace picture_shapes;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Those this test started: the host serves every test of the program.
std::vector<pid_t> decoding_children() {
    const pid_t host = decode_host_pid();
    return host > 0 ? children_started_by_this_test(host) : std::vector<pid_t>{};
}

// The most any decoding child held at once while `body` ran, beyond what the host holds.
template <class Body>
long peak_child_growth_kb(Body body) {
    std::atomic<bool> done{false};
    long peak = 0;
    std::thread watch([&] {
        while (!done) {
            const long host = resident_kb_of(decode_host_pid());
            for (const pid_t child : decoding_children()) peak = std::max(peak, resident_kb_of(child) - host);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    body();
    done = true;
    watch.join();
    return peak;
}

PictureFailure rejected(std::string why) { return PictureFailure{PictureFailure::Kind::Rejected, std::move(why)}; }

// What is shown does not depend on where the picture is decoded: each file, pictures and
// failures alike, comes back from its decoding child exactly as a load in this process makes it.
TEST(IsolatedDecode, ComesBackAsALoadInThisProcess) {
    TempDir dir;
    const Picture noise = noise_picture(300, 200, /*opaque=*/false);
    const std::string webp = encode(noise, ImageFormat::Webp);
    const struct {
        const char* name;
        std::string bytes;
        int max_width;
        std::optional<ImageSize> shown;
        bool picture;
    } cases[] = {
        {"noise.png", encode(noise, ImageFormat::Png), 600, std::nullopt, true},
        {"noise.jpg", encode(noise, ImageFormat::Jpeg), 120, std::nullopt, true},
        {"noise.webp", webp, 600, std::nullopt, true},
        {"png named jpg.jpg", encode(noise, ImageFormat::Png), 600, std::nullopt, true},
        {"jpeg named png.png", encode(noise, ImageFormat::Jpeg), 600, std::nullopt, true},
        {"shown before.png", encode(noise, ImageFormat::Png), 100, ImageSize{150, 100}, true},
        {"2048 interlaced.png", zero_png(PngHeader{2048, 2048, 8, 6, true}), 1172, std::nullopt, true},
        {"2048 ten scans.jpg", jpeg_with_scans(2048, 2048, 10), 1172, std::nullopt, true},
        // The costliest real pictures the checks let through fit the child's memory.
        {"2048 16-bit RGB.png", zero_png(PngHeader{2048, 2048, 16, 2, false}), 1172, std::nullopt, true},
        {"2048 colour, 43 scans.jpg", jpeg_with_scans(2048, 2048, 43, true, 3), 1172, std::nullopt, true},
        {"2048 lossless.webp", encode(solid_picture(2048, 2048, 0xFF336699), ImageFormat::Webp), 1172, std::nullopt,
         true},
        {"not a picture.png", "<html>" + std::string(300, ' ') + "</html>", 600, std::nullopt, false},
        {"too small.png", "x", 600, std::nullopt, false},
        {"too wide.png", padded_to(solid_png(2049, 1, 0xFF000000), 200), 600, std::nullopt, false},
        {"cut.webp", webp.substr(0, webp.size() / 2), 600, std::nullopt, false},
        {"bomb.png", png_bomb_of_size(2'450'000), 600, std::nullopt, false},
        {"scans.jpg", jpeg_with_scans(2048, 2048, scans_for_size(10'000)), 600, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write(c.name, c.bytes);
        const std::string path = dir.file(c.name);
        const PictureLoad here = load_canvas_image(path, c.max_width, c.shown);
        const PictureLoad there = load_picture_isolated(path, c.max_width, c.shown);
        EXPECT_EQ(there, here);
        EXPECT_EQ(there.image.has_value(), c.picture) << there.failure.reason;
    }
    EXPECT_EQ(load_picture_isolated(dir.file("missing.png"), 600, std::nullopt).failure.kind,
              PictureFailure::Kind::Unreadable);
    EXPECT_TRUE(decoding_children().empty());
}

// Pictures whose decode costs what no check of their bytes can foresee are given up at their
// bound, whatever that bound catches first, and say why; no decoding child is left.
TEST(IsolatedDecode, GivesUpAtItsBoundsAndSaysWhy) {
    TempDir dir;
    dir.write("groups.webp", webp_with_coding_groups(256));
    dir.write("dense.jpg", dense_coded_jpeg(2048, 2048));
    const DecodeLimits program = program_decode_limits();
    const DecodeLimits one_second_of_processor{program.memory_bytes, 1, program.wall};
    const DecodeLimits one_second{program.memory_bytes, program.cpu_seconds, std::chrono::milliseconds(1000)};
    const struct {
        const char* name;
        const char* file;
        DecodeLimits limits;
        PictureFailure failure;
    } cases[] = {
        {"65,536 coding groups", "groups.webp", program, rejected(decode_memory_text(program.memory_bytes))},
        {"dense codes, processor time", "dense.jpg", one_second_of_processor,
         rejected("decoding takes more than 1 s of processor time")},
        {"dense codes, time", "dense.jpg", one_second, rejected("decoding takes more than 1 s")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = Clock::now();
        PictureLoad load;
        const long peak_kb = peak_child_growth_kb([&] { load = load_picture_isolated(dir.file(c.file), 1172, {}, c.limits); });
        const double took = seconds_since(start);
        EXPECT_EQ(load.failure, c.failure);
        EXPECT_FALSE(load.image);
        // Given up at its bound: where the child has a part of a core only (a loaded machine, a
        // sanitizer, an emulator), its processor time passes slower than the clock; a quarter at least.
        EXPECT_LT(took, 1.0 + static_cast<double>(c.limits.cpu_seconds) * 4);
        EXPECT_LE(peak_kb, static_cast<long>(c.limits.memory_bytes / 1024) + 8 * 1024);
        EXPECT_TRUE(decoding_children().empty());
        std::printf("%s: %s after %.2f s, child peak +%ld KB\n", c.name, load.failure.reason.c_str(), took, peak_kb);
    }
}

// Starts decoding `path` on a thread whose work `stop` calls off.
struct Decoding {
    StopFlag stop = make_stop_flag();
    PictureLoad load;
    std::thread thread;
    Decoding(const std::string& path, const DecodeLimits& limits = program_decode_limits())
        : thread([this, path, limits] {
              const StopScope scope(stop);
              load = load_picture_isolated(path, 1172, std::nullopt, limits);
          }) {}
    ~Decoding() {
        if (thread.joinable()) thread.join();
    }
};

bool wait_for(const std::function<bool()>& done, double seconds = 10) {
    const auto start = Clock::now();
    while (!done() && seconds_since(start) < seconds) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return done();
}

// "dense.jpg", seconds to decode, and "small.png", a moment; the host runs.
void write_slow_and_small(const TempDir& dir) {
    dir.write("dense.jpg", dense_coded_jpeg(2048, 2048));
    dir.write("small.png", padded_to(solid_png(40, 30, 0xFF336699), 200));
    start_decode_host();
}

// One picture decodes at a time. Work called off ends its decoding child at once, or gives up its
// turn while it waits; the next picture decodes at once.
TEST(IsolatedDecode, OneAtATimeAndCalledOffAtOnce) {
    TempDir dir;
    write_slow_and_small(dir);
    Decoding first(dir.file("dense.jpg"));
    ASSERT_TRUE(wait_for([] { return decoding_children().size() == 1; }));
    Decoding waiting(dir.file("dense.jpg"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(decoding_children().size(), 1u);

    *waiting.stop = true;
    waiting.thread.join();
    EXPECT_EQ(waiting.load.failure.kind, PictureFailure::Kind::Stopped);
    EXPECT_EQ(decoding_children().size(), 1u);  // the first goes on

    const auto stopped = Clock::now();
    *first.stop = true;
    first.thread.join();
    EXPECT_LT(seconds_since(stopped), 0.5);
    EXPECT_EQ(first.load.failure.kind, PictureFailure::Kind::Stopped);
    EXPECT_TRUE(decoding_children().empty());

    const PictureLoad next = load_picture_isolated(dir.file("small.png"), 600, std::nullopt);
    ASSERT_TRUE(next.image);
    EXPECT_EQ(next.image->pixels[0], 0xFF336699u);
}

// A decoder that crashes is refused with its signal; a host that has gone is started again for
// the next picture.
TEST(IsolatedDecode, SurvivesACrashedDecoderAndALostHost) {
    TempDir dir;
    write_slow_and_small(dir);
    {
        Decoding crashing(dir.file("dense.jpg"));
        ASSERT_TRUE(wait_for([] { return decoding_children().size() == 1; }));
        kill(decoding_children().front(), SIGSEGV);
        crashing.thread.join();
        EXPECT_EQ(crashing.load.failure.kind, PictureFailure::Kind::Rejected);
        // A sanitizer or an emulator takes the signal and ends the process its own way.
        if (SANITIZED_BUILD || under_emulator()) {
            EXPECT_EQ(crashing.load.failure.reason.rfind("the decoder crashed (", 0), 0u) << crashing.load.failure.reason;
        } else {
            EXPECT_EQ(crashing.load.failure.reason, "the decoder crashed (signal 11)");
        }
    }
    const pid_t host = decode_host_pid();
    ASSERT_GT(host, 0);
    kill(host, SIGKILL);
    ASSERT_TRUE(wait_for([host] {
        const std::vector<pid_t> children = running_children_of(getpid());
        return std::find(children.begin(), children.end(), host) == children.end();
    }));
    const PictureLoad next = load_picture_isolated(dir.file("small.png"), 600, std::nullopt);
    ASSERT_TRUE(next.image) << next.failure.reason;
    EXPECT_NE(decode_host_pid(), host);
}

}  // namespace
