// The frame loop's own costs at 1024x768: an idle pass, a pass that applies 100 download
// events (and so draws a frame), a cache hit of navigate_to on a 10,000-block page, a pass that
// receives 1000 buttons, and the time from a button record to the next flushed frame. Each
// is also given as a multiple of a plain memset/memcpy of comparable bytes measured in the
// same run (the machine is shared and noisy).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/canvas_fixture.h"
#include "embedded_font.h"
#include "framebuffer/framebuffer.h"
#include "graphics/canvas.h"
#include "graphics/layout.h"
#include "keyboard/keyboard.h"
#include "main/app_state.h"
#include "main/home_content.h"
#include "main/input/input_devices.h"
#include "main/shell/frame_loop.h"
#include "main/shell/navigation.h"
#include "main/shell/shell.h"
#include "main/shell/worker_results.h"
#include "memset_baseline.h"
#include "support/input_record_bytes.h"
#include "web_engine/clone_page.h"

namespace {

constexpr std::size_t W = 1024;
constexpr std::size_t H = 768;

struct Rig {
    Framebuffer fb;
    Canvas canvas;
    AppState app = make_app_state(build_home_links(), build_default_news());
    Keyboard keyboard;
    std::pair<Sender<Button>, Receiver<Button>> input = make_channel<Button>();
    InputState input_state;
    NewChannels channels = make_worker_channels();
    Shell shell;
    Rig()
        : fb(screen()),
          canvas{*load_font(embedded_font()), fb},
          shell(make_shell(app, canvas, keyboard, input.second, input_state, channels.loop)) {
        frame_pass(shell);  // the first pass draws; later ones only when marked
    }
    static Framebuffer screen() { return ram_framebuffer(W, H, Palette::BACKGROUND); }
};

void BM_IdlePass(benchmark::State& state) {
    Rig rig;
    const double memset_ns = memset_nanoseconds(rig.fb.back);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(frame_pass(rig.shell));
    report_against_memset(state, per_iteration_ns(state, start), memset_ns);
    if (rig.shell.frames_drawn != 1) state.SkipWithError("an idle pass drew a frame");
}
BENCHMARK(BM_IdlePass);

// Ten running downloads, as the list shows them.
void add_downloads(Rig& rig) {
    for (std::uint64_t id = 1; id <= 10; ++id) {
        rig.app.downloads.push_back(DownloadEntry{"https://x/" + std::to_string(id), "file.zip", "/d/file.zip",
                                                  std::nullopt, id, 0, 0, DOWNLOAD_RUNNING, 0});
    }
}

// 100 progress events queued for the next pass, outside the timing.
void send_progress(benchmark::State& state, Rig& rig, std::uint64_t& received) {
    state.PauseTiming();
    for (int i = 0; i < 100; ++i) {
        rig.channels.loop.download_sender.send(DownloadProgress{static_cast<std::uint64_t>(i % 10 + 1), ++received, 1u << 30});
    }
    state.ResumeTiming();
}

void BM_PassWith100DownloadEvents(benchmark::State& state) {
    Rig rig;
    add_downloads(rig);
    rig.app.screen = Screen::Downloads;
    const double memset_ns = memset_nanoseconds(rig.fb.back);
    std::uint64_t received = 0;
    double pass_ns = 0;
    for (auto _ : state) {
        send_progress(state, rig, received);
        const auto start = std::chrono::steady_clock::now();
        frame_pass(rig.shell);  // applies the events and draws the downloads list
        pass_ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    }
    report_against_memset(state, pass_ns / static_cast<double>(state.iterations()), memset_ns);
}
BENCHMARK(BM_PassWith100DownloadEvents);

// The events alone, without the frame they cause.
void BM_Apply100DownloadEvents(benchmark::State& state) {
    Rig rig;
    add_downloads(rig);
    const double memset_ns = memset_nanoseconds(rig.fb.back);
    std::uint64_t received = 0;
    double apply_ns = 0;
    for (auto _ : state) {
        send_progress(state, rig, received);
        const auto start = std::chrono::steady_clock::now();
        apply_download_events(rig.shell);
        apply_ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    }
    report_against_memset(state, apply_ns / static_cast<double>(state.iterations()), memset_ns);
}
BENCHMARK(BM_Apply100DownloadEvents);

Page big_page() {
    Page page;
    page.title = "Trang rất dài";
    page.url = "https://vnexpress.net/trang-rat-dai";
    for (int i = 0; i < 10000; ++i) {
        page.blocks.push_back(Block{"Đoạn " + std::to_string(i) + ": người dùng máy chơi game cầm tay đọc báo mỗi ngày.",
                                    i % 5 == 0 ? std::optional<std::string>("https://vnexpress.net/" + std::to_string(i))
                                               : std::nullopt,
                                    {}, {}, false, false, i % 5 == 0 ? BlockKind::Link : BlockKind::Paragraph});
    }
    return page;
}

// Bytes a deep copy of the page moves: the records and the text they own.
std::size_t page_bytes(const Page& page) {
    std::size_t n = sizeof(Page) + page.blocks.size() * sizeof(Block) + page.lines.size() * sizeof(DisplayLine);
    for (const Block& b : page.blocks) n += b.text.size() + (b.link ? b.link->size() : 0);
    for (const DisplayLine& l : page.lines) n += l.text.size() + (l.link ? l.link->size() : 0);
    return n;
}

// Leaving the shown page caches a copy of it, and the hit copies the cached page back: two deep
// copies of a 10,000-block page, set against two memcpy of the same bytes.
void BM_NavigateCacheHit10000Blocks(benchmark::State& state) {
    Rig rig;
    Page page = big_page();
    layout_page(page, rig.canvas, static_cast<std::int32_t>(W) - 88, static_cast<std::int32_t>(H), 1.0f);
    const std::size_t bytes = page_bytes(page);
    rig.app.page_cache.insert_or_assign("a", clone_page(page));
    rig.app.page_cache.insert_or_assign("b", clone_page(page));
    show_page(rig.app, std::move(page), "a");
    rig.app.history = {"a"};
    const double two_memcpy_ns = 2 * memcpy_ns(bytes);
    bool to_b = true;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        navigate_to(to_b ? "b" : "a", rig.app, rig.shell.pending);
        to_b = !to_b;
    }
    state.counters["x_memcpy_2_pages"] = per_iteration_ns(state, start) / two_memcpy_ns;
    state.counters["page_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_NavigateCacheHit10000Blocks)->Unit(benchmark::kMillisecond);

// 1000 buttons queued for one pass; the pass takes what fits in its button time, then draws.
// Arg 0: A presses while the tile they point at is loading (A held or hammered). Arg 1: reading
// size steps on a long page, each a full layout, so most wait for later passes.
void BM_PassReceiving1000Buttons(benchmark::State& state) {
    Rig rig;
    const bool slow = state.range(0) == 1;
    auto [page_sender, page_receiver] = make_channel<Page>();
    if (slow) {
        Page page = big_page();
        page.blocks.resize(400);
        layout_page(page, rig.canvas, static_cast<std::int32_t>(W) - 88, static_cast<std::int32_t>(H), 1.0f);
        show_page(rig.app, std::move(page), "a");
    } else {
        rig.app.cursor_mode = false;
        const std::string loading = rig.app.home_links[rig.app.selected_tile].target;
        rig.shell.pending = PendingFetch{loading, std::move(page_receiver)};
        rig.app.loading = true;
        rig.app.history = {loading};
    }
    const double memset_ns = memset_nanoseconds(rig.fb.back);
    double pass_ns = 0;
    std::size_t handled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rig.shell.backlog.clear();
        for (int i = 0; i < 1000; ++i) rig.input.first.send(slow ? (i % 2 ? Button::L1 : Button::R1) : Button::A);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        frame_pass(rig.shell);
        pass_ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        handled += 1000 - rig.shell.backlog.size();
    }
    const double iterations = static_cast<double>(state.iterations());
    report_against_memset(state, pass_ns / iterations, memset_ns);
    state.counters["pass_ms"] = pass_ns / iterations / 1e6;
    state.counters["buttons_handled"] = static_cast<double>(handled) / iterations;
    if (page_loads_running() != 0) state.SkipWithError("a press started a load");
}
BENCHMARK(BM_PassReceiving1000Buttons)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// From a button record written into the device to the next flushed frame, with the real input
// reader on a FIFO and the frame loop paced as in the program (both sleep 16 ms when idle).
// Presses are spread over every phase of the two sleeps.
void BM_ButtonRecordToFlushedFrame(benchmark::State& state) {
    char folder[] = "/tmp/nimbra-bench-XXXXXX";
    if (!mkdtemp(folder)) return state.SkipWithError("mkdtemp");
    const std::string device = std::string(folder) + "/event0";
    mkfifo(device.c_str(), 0600);
    const int writer = open(device.c_str(), O_RDWR | O_CLOEXEC);
    Rig rig;
    const double memset_ns = memset_nanoseconds(rig.fb.back);
    std::atomic<bool> stop{false};
    Sender<Button> reader_sender = rig.input.first;
    std::thread reader([&, sender = std::move(reader_sender)] {
        run_input_reader(sender, rig.input_state, 24, folder, stop);
    });
    std::mutex mutex;
    std::vector<std::chrono::steady_clock::time_point> flushes;
    std::thread loop([&] {
        std::uint64_t drawn = rig.shell.frames_drawn;
        while (frame_pass(rig.shell)) {
            if (rig.shell.frames_drawn != drawn) {
                drawn = rig.shell.frames_drawn;
                std::lock_guard lock(mutex);
                flushes.push_back(std::chrono::steady_clock::now());
            }
            sleep_monotonic_ms(16);
        }
    });
    auto flush_count = [&] {
        std::lock_guard lock(mutex);
        return flushes.size();
    };
    std::vector<double> latency_ms;
    int n = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + (n++ * 7) % 17));
        const std::size_t before = flush_count();
        const std::string press = input_record_bytes(24, 1, 314, 1) + input_record_bytes(24, 1, 314, 0);  // SELECT
        const auto written = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(write(writer, press.data(), press.size()));
        while (flush_count() == before && std::chrono::steady_clock::now() - written < std::chrono::seconds(2)) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        std::lock_guard lock(mutex);
        if (flushes.size() > before) {
            latency_ms.push_back(std::chrono::duration<double, std::milli>(flushes[before] - written).count());
        }
    }
    const std::string menu = input_record_bytes(24, 1, 316, 1);
    benchmark::DoNotOptimize(write(writer, menu.data(), menu.size()));
    loop.join();
    stop = true;
    reader.join();
    close(writer);
    unlink(device.c_str());
    rmdir(folder);
    if (latency_ms.empty()) return state.SkipWithError("no frame followed a button");
    std::sort(latency_ms.begin(), latency_ms.end());
    double sum = 0;
    for (double ms : latency_ms) sum += ms;
    const double mean = sum / static_cast<double>(latency_ms.size());
    const double p95 = latency_ms[std::min(latency_ms.size() - 1, latency_ms.size() * 95 / 100)];
    state.counters["mean_ms"] = mean;
    state.counters["p95_ms"] = p95;
    state.counters["memset_us"] = memset_ns / 1000.0;
    state.counters["mean_x_memset"] = mean * 1e6 / memset_ns;
    state.counters["p95_x_memset"] = p95 * 1e6 / memset_ns;
}
BENCHMARK(BM_ButtonRecordToFlushedFrame)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
