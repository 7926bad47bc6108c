// The frame loop's own costs at 1024x768: an idle pass, a pass that applies 100 download
// events (and so draws a frame), and a cache hit of navigate_to on a 10,000-block page. Each
// is also given as a multiple of a plain memset/memcpy of comparable bytes measured in the
// same run (the machine is shared and noisy).
#include <benchmark/benchmark.h>

#include <chrono>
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
#include "main/shell/frame_loop.h"
#include "main/shell/navigation.h"
#include "main/shell/shell.h"
#include "main/shell/worker_results.h"
#include "memset_baseline.h"
#include "web_engine/clone_page.h"

namespace {

constexpr std::size_t W = 1024;
constexpr std::size_t H = 768;

// Nanoseconds of one memcpy of `bytes`, averaged.
double memcpy_ns(std::size_t bytes) {
    std::vector<char> a(bytes), b(bytes, 1);
    constexpr int rounds = 50;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        std::memcpy(a.data(), b.data(), bytes);
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / rounds;
}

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

}  // namespace
