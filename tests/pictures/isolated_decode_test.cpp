#include "pictures/isolated_decode.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pictures/decode_host.h"
#include "pictures/decode_sandbox.h"
#include "picture_files.h"
#include "support/build_kind.h"
#include "support/child_processes.h"
#include "support/fake_curl.h"
#include "support/leftovers.h"
#include "support/process_status.h"
#include "support/picture_shapes.h"
#include "support/private_tmpfs.h"
#include "base/work_stop.h"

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
    const std::string webp = encode(noise, PictureFormat::Webp);
    const struct {
        const char* name;
        std::string bytes;
        int max_width;
        std::optional<PictureSize> shown;
        bool picture;
    } cases[] = {
        {"noise.png", encode(noise, PictureFormat::Png), 600, std::nullopt, true},
        {"noise.jpg", encode(noise, PictureFormat::Jpeg), 120, std::nullopt, true},
        {"noise.webp", webp, 600, std::nullopt, true},
        {"png named jpg.jpg", encode(noise, PictureFormat::Png), 600, std::nullopt, true},
        {"jpeg named png.png", encode(noise, PictureFormat::Jpeg), 600, std::nullopt, true},
        {"shown before.png", encode(noise, PictureFormat::Png), 100, PictureSize{150, 100}, true},
        {"2048 interlaced.png", zero_png(PngHeader{2048, 2048, 8, 6, true}), 1172, std::nullopt, true},
        {"2048 ten scans.jpg", jpeg_with_scans(2048, 2048, 10), 1172, std::nullopt, true},
        // The costliest real pictures the checks let through fit the child's memory.
        {"2048 16-bit RGB.png", zero_png(PngHeader{2048, 2048, 16, 2, false}), 1172, std::nullopt, true},
        {"2048 colour, 43 scans.jpg", jpeg_with_scans(2048, 2048, 43, true, 3), 1172, std::nullopt, true},
        {"2048 lossless.webp", encode(solid_picture(2048, 2048, 0xFF336699), PictureFormat::Webp), 1172, std::nullopt,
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
        const PictureLoad here = load_picture(path, c.max_width, c.shown);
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

// A decoder that crashes, or that its sandbox stops, is refused with its signal; a host that has
// gone is started again for the next picture.
TEST(IsolatedDecode, SurvivesACrashedDecoderAndALostHost) {
    TempDir dir;
    write_slow_and_small(dir);
    const struct {
        int signal;
        const char* reason;
    } ends[] = {{SIGSEGV, "the decoder crashed (signal 11)"},
                {SIGSYS, "the decoder was stopped by its sandbox (signal 31)"}};
    for (const auto& end : ends) {
        Decoding crashing(dir.file("dense.jpg"));
        ASSERT_TRUE(wait_for([] { return decoding_children().size() == 1; }));
        kill(decoding_children().front(), end.signal);
        crashing.thread.join();
        EXPECT_EQ(crashing.load.failure.kind, PictureFailure::Kind::Rejected);
        // A sanitizer or an emulator takes the signal and ends the process its own way.
        if (SANITIZED_BUILD || under_emulator()) {
            EXPECT_EQ(crashing.load.failure.reason.rfind("the decoder ", 0), 0u) << crashing.load.failure.reason;
        } else {
            EXPECT_EQ(crashing.load.failure.reason, end.reason);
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

// A host that ends while a picture decodes takes the decoder with it: that is no verdict on the
// picture, which is left to be asked for again, and decodes then.
TEST(IsolatedDecode, AHostLostMidDecodeIsNoVerdict) {
    TempDir dir;
    write_slow_and_small(dir);
    {
        Decoding lost(dir.file("dense.jpg"));
        ASSERT_TRUE(wait_for([] { return decoding_children().size() == 1; }));
        kill(decode_host_pid(), SIGKILL);
        lost.thread.join();
        EXPECT_EQ(lost.load.failure.kind, PictureFailure::Kind::Postponed) << lost.load.failure.reason;
        EXPECT_FALSE(lost.load.image);
    }
    const PictureLoad again = load_picture_isolated(dir.file("small.png"), 600, std::nullopt);
    ASSERT_TRUE(again.image) << again.failure.reason;
}

// A decoder that cannot be started just now (here the host has no descriptor left to take the
// answer's pipe, as when the device runs out of processes or files for a moment) is no verdict
// either: the picture decodes once the host can start one again.
TEST(IsolatedDecode, ADecoderThatCannotStartJustNowIsNoVerdict) {
    TempDir dir;
    write_slow_and_small(dir);
    ASSERT_TRUE(load_picture_isolated(dir.file("small.png"), 600, std::nullopt).image);
    const pid_t host = decode_host_pid();
    rlimit before{};
    ASSERT_EQ(prlimit(host, RLIMIT_NOFILE, nullptr, &before), 0);
    rlimit none = before;
    none.rlim_cur = 4;  // the standard three and its socket, and no more
    ASSERT_EQ(prlimit(host, RLIMIT_NOFILE, &none, nullptr), 0);
    const PictureLoad refused = load_picture_isolated(dir.file("small.png"), 600, std::nullopt);
    ASSERT_EQ(prlimit(host, RLIMIT_NOFILE, &before, nullptr), 0);
    EXPECT_FALSE(refused.image);
    EXPECT_EQ(refused.failure.kind, PictureFailure::Kind::Postponed) << refused.failure.reason;
    EXPECT_FALSE(is_verdict(refused));
    EXPECT_EQ(decode_host_pid(), host);
    const PictureLoad again = load_picture_isolated(dir.file("small.png"), 600, std::nullopt);
    ASSERT_TRUE(again.image) << again.failure.reason;
}

// Where the memory of a process cannot be read (no /proc), a decoding child is still bounded: the
// WebP that names 65,536 coding groups is refused as it is with /proc, and an ordinary picture
// still decodes.
TEST(IsolatedDecode, BoundedWithoutProc) {
    if (SANITIZED_BUILD || under_emulator()) GTEST_SKIP() << "the address-space bound is the plain build's";
    TempDir dir;
    dir.write("groups.webp", webp_with_coding_groups(256));
    dir.write("small.png", padded_to(solid_png(40, 30, 0xFF336699), 200));
    const auto report = in_private_tmpfs("/proc", "size=64k", [&dir] {
        if (std::filesystem::exists("/proc/self/statm")) return std::string("/proc can still be read");
        start_decode_host();
        const PictureLoad bomb = load_picture_isolated(dir.file("groups.webp"), 1172, std::nullopt);
        const PictureLoad small = load_picture_isolated(dir.file("small.png"), 600, std::nullopt);
        if (bomb.failure != rejected(decode_memory_text(DECODE_CHILD_MEMORY))) {
            return "the WebP came to: " + (bomb.image ? std::string("a picture") : bomb.failure.reason);
        }
        if (!small.image) return "the small picture came to: " + small.failure.reason;
        return std::string();
    });
    if (!report) GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(*report, "");
}

// A decoding child runs confined: no new privileges and a system-call filter; where the filter
// cannot be had (an emulator), the picture decodes all the same and the program says so once.
TEST(IsolatedDecode, DecodesInASandbox) {
    TempDir dir;
    write_slow_and_small(dir);
    testing::internal::CaptureStderr();
    std::map<std::string, std::string> seen;
    {
        Decoding slow(dir.file("dense.jpg"));
        ASSERT_TRUE(wait_for([] { return decoding_children().size() == 1; }));
        const pid_t child = decoding_children().front();
        // The file is read first; the filter comes before the decode.
        wait_for([&] {
            seen = status_fields(child, {"Seccomp", "NoNewPrivs"});
            return seen["Seccomp"] == "2" || process_ended(child);
        });
        *slow.stop = true;
    }
    const PictureLoad small = load_picture_isolated(dir.file("small.png"), 600, std::nullopt);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(small.image) << small.failure.reason;
    if (under_emulator()) {
        const std::string said = "[Canvas] Pictures are decoded without a sandbox: ";
        EXPECT_EQ(log.find(said), log.rfind(said)) << log;  // once at most
        return;
    }
    EXPECT_EQ(seen["Seccomp"], "2");
    EXPECT_EQ(seen["NoNewPrivs"], "1");
    EXPECT_EQ(log, "");
}

// What the filter lets a confined process do, what it refuses with an error (opening a file) and
// what ends it, tried in a fresh process each. A sanitizer build refuses a new process with an
// error instead, so its runtime can still report, and lets it open its files.
TEST(IsolatedDecode, SandboxAllowsDecodingAndEndsAnythingElse) {
    if (under_emulator()) GTEST_SKIP() << "the emulator keeps system-call filters for itself";
    enum class Outcome { Allowed, Ended, Refused };
    constexpr int REFUSED = 5;
    const struct {
        const char* name;
        std::function<void()> call;
        Outcome outcome;
    } cases[] = {
        {"memory, the clock and the answer",
         [] {
             void* memory = mmap(nullptr, 1 << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
             if (memory == MAP_FAILED) _exit(3);
             std::memset(memory, 1, 1 << 20);
             munmap(memory, 1 << 20);
             std::vector<char> heap(8 << 20, 'x');
             timespec now{};
             clock_gettime(CLOCK_MONOTONIC, &now);
             if (write(STDOUT_FILENO, heap.data(), 0) != 0) _exit(4);
         },
         Outcome::Allowed},
        {"executable memory",
         [] { mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0); }, Outcome::Ended},
        {"a socket", [] { socket(AF_INET, SOCK_STREAM, 0); }, Outcome::Ended},
        {"the parent's id", [] { syscall(SYS_getppid); }, Outcome::Ended},
        {"a file removed", [] { syscall(SYS_unlinkat, AT_FDCWD, "/nonexistent/x", 0); }, Outcome::Ended},
        {"a file opened",
         [] {
             const int fd = open("/proc/sys/vm/overcommit_memory", O_RDONLY);
             _exit(fd >= 0 ? 0 : errno == EACCES ? REFUSED : 6);
         },
         SANITIZED_BUILD ? Outcome::Allowed : Outcome::Refused},
        {"a signal to another", [] { kill(getppid(), 0); }, Outcome::Ended},
        {"a new process",
         [] {
             if (syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0) == 0) _exit(0);
             _exit(errno == EPERM ? REFUSED : 6);
         },
         SANITIZED_BUILD ? Outcome::Refused : Outcome::Ended},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t pid = fork();
        if (pid == 0) {
            if (enter_decode_sandbox() != 0) _exit(2);
            c.call();
            _exit(0);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        switch (c.outcome) {
            case Outcome::Allowed: EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status; break;
            case Outcome::Ended: EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) << status; break;
            case Outcome::Refused: EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == REFUSED) << status; break;
        }
    }
}

// A host started again is the test program's file started afresh as a host: small, holding none
// of this process's files or mappings.
TEST(IsolatedDecode, AHostStartedAgainIsSmallAndBare) {
    if (SANITIZED_BUILD || under_emulator()) GTEST_SKIP() << "sizes are measured on the plain host build";
    TempDir dir;
    write_slow_and_small(dir);
    dir.write("screen", std::string(1 << 20, '\0'));
    const int screen = open(dir.file("screen").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(screen, 0);
    void* mapped = mmap(nullptr, 1 << 20, PROT_READ | PROT_WRITE, MAP_SHARED, screen, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    const std::string ballast(64 << 20, 'b');  // what the program holds by then
    const pid_t old_host = decode_host_pid();
    kill(old_host, SIGKILL);
    ASSERT_TRUE(wait_for([old_host] { return process_ended(old_host); }));
    Decoding slow(dir.file("dense.jpg"));
    ASSERT_TRUE(wait_for([] { return decoding_children().size() == 1; }));
    const pid_t host = decode_host_pid();
    const pid_t child = decoding_children().front();
    const auto fields = status_fields(host, {"VmRSS", "VmSize"});
    const std::string host_maps = read_file("/proc/" + std::to_string(host) + "/maps");
    const std::string child_maps = read_file("/proc/" + std::to_string(child) + "/maps");
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(host) + "/fd")) {
        files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    *slow.stop = true;
    slow.thread.join();
    munmap(mapped, 1 << 20);
    close(screen);
    EXPECT_NE(host, old_host);
    EXPECT_EQ(host_maps.find(dir.file("screen")), std::string::npos);
    EXPECT_EQ(child_maps.find(dir.file("screen")), std::string::npos);
    EXPECT_EQ(files, (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_LT(std::stol(fields.at("VmRSS")), 16 * 1024) << fields.at("VmRSS");
    EXPECT_LT(std::stol(fields.at("VmSize")), 64 * 1024) << fields.at("VmSize");
    EXPECT_GT(ballast.size(), 0u);
    std::printf("host started again: %s resident, %s of address space\n", fields.at("VmRSS").c_str(),
                fields.at("VmSize").c_str());
}

}  // namespace
