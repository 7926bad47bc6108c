// The screenshot run at 1280x720: saving the home screen in-process, and the whole program run
// from start to saved file (with its peak memory), each also as a multiple of one memcpy of the
// back buffer measured in the same run (the floor: every encoder reads each pixel once).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/canvas_fixture.h"
#include "embedded_font.h"
#include "framebuffer/framebuffer.h"
#include "graphics/canvas.h"
#include "keyboard/keyboard.h"
#include "main/app_state.h"
#include "main/home_content.h"
#include "main/screenshot/screenshot.h"
#include "ui/frame.h"

// Passed to posix_spawn, so that the spawned run inherits this process's environment, including
// the variable set in run.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The home screen exactly as a screenshot run draws it.
const Framebuffer& home_screen() {
    // A static local, so the home screen is drawn only on the first call. Later calls return the
    // same buffer.
    static const Framebuffer fb = [] {
        Framebuffer f = ram_framebuffer(1280, 720, Palette::BACKGROUND);
        Canvas canvas{*load_font(embedded_font()), f};
        AppState app = make_app_state(build_home_links(), build_default_news());
        Keyboard keyboard;
        render_frame(canvas, app, keyboard);
        return f;
    }();
    return fb;
}

// The average of 100 copies of the back buffer. Its elements are 32-bit, hence the size * 4 bytes:
// 3,686,400 bytes at 1280 x 720. DoNotOptimize and ClobberMemory keep the copies from being
// dropped.
double memcpy_nanoseconds() {
    const Framebuffer& fb = home_screen();
    std::vector<std::uint32_t> copy(fb.back.size());
    constexpr int rounds = 100;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        std::memcpy(copy.data(), fb.back.data(), fb.back.size() * 4);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / rounds;
}

std::string scratch_file(const char* extension) {
    return (fs::temp_directory_path() / ("bench_screenshot_" + std::to_string(getpid()) + extension)).string();
}

// memcpy_nanoseconds is measured again at each report, so the baseline comes from the same run.
// The error_code forms keep a missing file from throwing.
void report(benchmark::State& state, double nanoseconds_per_run, const std::string& file) {
    state.counters["x_memcpy"] = nanoseconds_per_run / memcpy_nanoseconds();
    std::error_code ec;
    state.counters["file_KB"] = static_cast<double>(fs::file_size(file, ec)) / 1024.0;
    fs::remove(file, ec);
}

void save(benchmark::State& state, const char* extension) {
    const Framebuffer& fb = home_screen();
    const std::string path = scratch_file(extension);
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // A true return from save_screenshot is treated as failure.
        if (save_screenshot(fb, path)) state.SkipWithError("screenshot not written");
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    }
    report(state, total / static_cast<double>(state.iterations()), path);
}

void BM_SaveHomePng(benchmark::State& state) { save(state, ".png"); }
BENCHMARK(BM_SaveHomePng)->Unit(benchmark::kMillisecond);

void BM_SaveHomeWebp(benchmark::State& state) { save(state, ".webp"); }
BENCHMARK(BM_SaveHomeWebp)->Unit(benchmark::kMillisecond);

// The program next to the bench folder, run as "--screenshot" runs it without a screen. It is
// started through /usr/bin/time, whose own small size keeps the reported peak the program's own.
void run(benchmark::State& state, const char* extension) {
    // The program is looked for in the parent of the folder that holds this benchmark binary.
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "nimbra-full";
    const std::string path = scratch_file(extension);
    const std::string peak_file = scratch_file(".peak");
    // /usr/bin/time -f %M -o writes the run's maximum resident size, in kilobytes, to peak_file.
    std::vector<std::string> args = {"/usr/bin/time", "-f", "%M", "-o", peak_file, program.string(),
                                     "--screenshot", path};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Set before the spawns, so each child inherits it through environ.
    setenv("TRIMUI_SIMULATOR", "1", 1);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // The child's descriptor 2 (stderr) is opened on /dev/null.
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    double total = 0;
    long peak_kb = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = -1;
        int status = -1;
        // A failed spawn, a failed wait or a nonzero exit status each end the loop. That status
        // includes a failure of time itself to start.
        if (posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) != pid ||
            status != 0) {
            state.SkipWithError("the screenshot run failed (is /usr/bin/time installed?)");
            break;
        }
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        // The peak is read after each run, and the largest over all runs is kept.
        if (std::FILE* f = std::fopen(peak_file.c_str(), "r")) {
            long kb = 0;
            if (std::fscanf(f, "%ld", &kb) == 1) peak_kb = std::max(peak_kb, kb);
            std::fclose(f);
        }
    }
    posix_spawn_file_actions_destroy(&quiet);
    std::remove(peak_file.c_str());
    state.counters["peak_MB"] = static_cast<double>(peak_kb) / 1024.0;
    // The time is reported only if at least one run completed. file_KB is the size of the file the
    // last run wrote.
    if (state.iterations() > 0) report(state, total / static_cast<double>(state.iterations()), path);
}

void BM_ScreenshotRunPng(benchmark::State& state) { run(state, ".png"); }
// Each iteration starts a whole process, so the number of runs is fixed rather than left to the
// framework.
BENCHMARK(BM_ScreenshotRunPng)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ScreenshotRunWebp(benchmark::State& state) { run(state, ".webp"); }
BENCHMARK(BM_ScreenshotRunWebp)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
