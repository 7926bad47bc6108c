// Cost of drawing the page view while scrolling, for short and very long pages: only the lines on
// screen are drawn, so the cost should not grow with the page's length.
#include <benchmark/benchmark.h>

#include <string>

#include "graphics/canvas_fixture.h"
#include "embedded_font.h"
#include "framebuffer/framebuffer.h"
#include "graphics/canvas.h"
#include "main/app_state.h"
#include "ui/page_view.h"
#include "memset_baseline.h"

namespace {

constexpr std::int32_t W = 1280;
constexpr std::int32_t H = 720;

Page page_of(int blocks) {
    Page page;
    page.site = "example.com";
    for (int i = 0; i < blocks; ++i) {
        Block b;
        b.kind = i % 4 == 0 ? BlockKind::Link : BlockKind::Paragraph;
        b.text = i % 4 == 0 ? "Liên kết số " + std::to_string(i)
                            : "Đoạn văn số " + std::to_string(i) + " với vài chữ để điền một dòng của cột đọc.";
        if (b.kind == BlockKind::Link) b.link = "https://example.com/" + std::to_string(i);
        page.blocks.push_back(std::move(b));
    }
    return page;
}

void BM_DrawPageScrolling(benchmark::State& state) {
    Framebuffer fb = ram_framebuffer(W, H, Palette::BACKGROUND);
    Canvas canvas{*load_font(embedded_font()), fb};
    AppState app;
    app.cursor_mode = false;
    app.page = page_of(static_cast<int>(state.range(0)));
    draw_page(canvas, app, W, H);  // lays out and warms the glyph cache
    const std::int32_t max_scroll = app.page->max_scroll;
    std::int32_t scroll = 0;
    const double memset_ns = memset_nanoseconds(fb.back);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        scroll = (scroll + 7919) % (max_scroll + 1);
        app.page->scroll = scroll;
        draw_page(canvas, app, W, H);
        benchmark::DoNotOptimize(fb.back.data());
    }
    report_against_memset(state, per_iteration_ns(state, start), memset_ns);
}
BENCHMARK(BM_DrawPageScrolling)->Arg(20)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
