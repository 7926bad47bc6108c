// Whole-frame costs of render_frame at 1280x720, as time, as a multiple of one fill of the back
// buffer (the floor any frame pays, since every frame starts by clearing it) and as a multiple of
// one memset of the same bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "graphics/canvas_fixture.h"
#include "embedded_font.h"
#include "framebuffer/framebuffer.h"
#include "graphics/canvas.h"
#include "keyboard/keyboard.h"
#include "main/app_state.h"
#include "main/home_content.h"
#include "memset_baseline.h"
#include "ui/frame.h"

namespace {

// Here the size is std::size_t, where bench_drawing.cpp uses int.
constexpr std::size_t W = 1280;
constexpr std::size_t H = 720;

Framebuffer ram_screen() { return ram_framebuffer(W, H, Palette::BACKGROUND); }

// Averages 200 fills of the back buffer, alternating two colours so that no fill repeats the value
// of the one before it; the result is the divisor of x_fill.
double fill_nanoseconds(Framebuffer& fb) {
    constexpr int rounds = 200;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        fill_all(fb, Palette::BACKGROUND + static_cast<std::uint32_t>(i & 1));
        benchmark::DoNotOptimize(fb.back.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / rounds;
}

// A long article: headings, paragraphs of Vietnamese text and link rows.
Page long_article() {
    Page page;
    page.title = "Bài viết dài";
    page.url = "https://vnexpress.net/bai-viet-dai";
    page.site = "vnexpress.net";
    page.blocks.push_back({"Tiêu đề bài viết rất dài về công nghệ và đời sống", {}, {}, {}, false, false,
                           BlockKind::Title});
    const std::string paragraph =
        "Người dùng máy chơi game cầm tay tại Việt Nam ngày càng quan tâm đến các thiết bị chạy Linux, "
        "vừa gọn nhẹ vừa có thể đọc báo, tra cứu Wikipedia và tải trò chơi cổ điển ngay trên máy. ";
    // Gives 120 paragraphs of two copies each of the sentence pair, a heading before every tenth
    // one (i = 0, 10 … 110, so "Mục 1" to "Mục 12") and a link after every fourth one (i = 0, 4 …
    // 116, so 30 links): 163 blocks with the title.
    for (int i = 0; i < 120; ++i) {
        if (i % 10 == 0) {
            page.blocks.push_back({"Mục " + std::to_string(i / 10 + 1), {}, {}, {}, false, false, BlockKind::Heading});
        }
        page.blocks.push_back({paragraph + paragraph, {}, {}, {}, false, false, BlockKind::Paragraph});
        if (i % 4 == 0) {
            page.blocks.push_back({"Liên kết liên quan số " + std::to_string(i), "https://vnexpress.net/" +
                                   std::to_string(i), {}, {}, false, false, BlockKind::Link});
        }
    }
    return page;
}

AppState home_state() {
    AppState app = make_app_state(build_home_links(), build_default_news());
    app.cursor_x = 300;
    app.cursor_y = 150;  // over a tile, so the highlight and hover paths run
    return app;
}

// The first render_frame is outside the timing, and the fill and memset baselines are measured on
// the same buffer afterwards, so every figure reports warm frames on one machine state.
void run_frames(benchmark::State& state, AppState& app) {
    Framebuffer fb = ram_screen();
    Canvas canvas{*load_font(embedded_font()), fb};
    Keyboard keyboard;
    render_frame(canvas, app, keyboard);  // warms the glyph cache and lays the page out
    const double fill_ns = fill_nanoseconds(fb);
    const double memset_ns = memset_nanoseconds(fb.back);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        render_frame(canvas, app, keyboard);
        benchmark::DoNotOptimize(fb.back.data());
        benchmark::ClobberMemory();
    }
    const double frame_ns = per_iteration_ns(state, start);
    state.counters["fill_us"] = fill_ns / 1000.0;
    // A frame of 3000 ns against a fill of 500 ns reports x_fill = 6.
    state.counters["x_fill"] = frame_ns / fill_ns;
    report_against_memset(state, frame_ns, memset_ns);
}

void BM_HomeFrame(benchmark::State& state) {
    AppState app = home_state();
    run_frames(state, app);
}
BENCHMARK(BM_HomeFrame)->Unit(benchmark::kMicrosecond);

void BM_PageFrame(benchmark::State& state) {
    AppState app = home_state();
    app.page = long_article();
    // The page is assigned before page->scroll is set; the scroll value of 2400 puts the view well
    // into the article, and the cursor is moved onto the page area.
    app.screen = Screen::Page;
    app.page->scroll = 2400;
    app.cursor_x = 400;
    app.cursor_y = 400;
    run_frames(state, app);
}
BENCHMARK(BM_PageFrame)->Unit(benchmark::kMicrosecond);

// An article is loaded beneath the URL input, so the frame draws the keyboard over a page.
void BM_KeyboardFrame(benchmark::State& state) {
    AppState app = home_state();
    app.page = long_article();
    app.screen = Screen::UrlInput;
    run_frames(state, app);
}
BENCHMARK(BM_KeyboardFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
