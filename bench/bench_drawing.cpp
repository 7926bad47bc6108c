// Drawing costs per frame on a 1280x720 RAM back buffer.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "graphics/canvas_fixture.h"
#include "embedded_font.h"
#include "framebuffer/framebuffer.h"
#include "graphics/canvas.h"
#include "graphics/layout.h"
#include "graphics/text.h"
#include "memset_baseline.h"

namespace {

// Size of the back buffer every benchmark here draws into; the bars, text columns and the layout
// width below are all placed against these two values.
constexpr int W = 1280;
constexpr int H = 720;

// Each benchmark calls this for a framebuffer of its own, so nothing drawn by one benchmark
// carries into the next.
Framebuffer ram_screen() { return ram_framebuffer(W, H, Palette::BACKGROUND); }

// Sixty characters of mixed Vietnamese and ASCII text.
const std::string LINE = "Tiếng Việt có dấu: Hà Nội, Đà Nẵng — tin tức hôm nay 12/12 ..";

// Draws a frame shaped like the program's screens: a top bar with a one-pixel separator and a
// rounded box, a 4x3 grid of rounded cards each with a round badge, a bottom bar, and forty lines
// of text in two columns. Nothing is cleared between calls except by the fill_all at the start.
void draw_mixed_frame(Canvas& canvas) {
    Framebuffer& fb = canvas.framebuffer;
    fill_all(fb, Palette::BACKGROUND);
    fill_rect(fb, 0, 0, W, 64, Palette::BAR);
    fill_rect(fb, 0, 64, W, 1, Palette::SEPARATOR);
    fill_rounded_rect(fb, 200, 12, 760, 40, 8, Palette::BUTTON);
    stroke_rounded_rect(fb, 200, 12, 760, 40, 8, 1, Palette::SEPARATOR);
    for (int i = 0; i < 12; ++i) {
        // Card i sits in column i % 4 and row i / 4; for i = 5 that is x = 40 + 1*236 = 276, y =
        // 90 + 1*124 = 214, and the last card, i = 11, ends at x = 748 + 216 = 964.
        const int x = 40 + (i % 4) * 236, y = 90 + (i / 4) * 124;
        fill_rounded_rect(fb, x, y, 216, 104, 12, Palette::PANEL);
        // Only card 5 gets a two-pixel accent outline, so the thicker stroke is timed alongside
        // the one-pixel ones.
        stroke_rounded_rect(fb, x, y, 216, 104, 12, i == 5 ? 2 : 1, i == 5 ? Palette::ACCENT : Palette::BUTTON);
        fill_rounded_rect(fb, x + 16, y + 16, 40, 40, 20, Palette::PRIMARY);
    }
    fill_rect(fb, 0, H - 40, W, 40, Palette::BAR);
    for (int i = 0; i < 40; ++i) draw_text(canvas, LINE, 60 + (i % 2) * 600, 80 + i * 15, Palette::TEXT_PARAGRAPH, 15.0f);
}

void BM_FillBackBuffer(benchmark::State& state) {
    Framebuffer fb = ram_screen();
    const double memset_ns = memset_nanoseconds(fb.back);
    std::uint32_t c = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Adding (c++ & 1) alternates BACKGROUND and BACKGROUND + 1, so no fill writes the same
        // value as the one before it.
        fill_all(fb, Palette::BACKGROUND + (c++ & 1));
        benchmark::DoNotOptimize(fb.back.data());
        benchmark::ClobberMemory();
    }
    report_against_memset(state, per_iteration_ns(state, start), memset_ns);
}
BENCHMARK(BM_FillBackBuffer)->Unit(benchmark::kMicrosecond);

void BM_MixedFrame(benchmark::State& state) {
    Framebuffer fb = ram_screen();
    Canvas canvas{*load_font(embedded_font()), fb};
    draw_mixed_frame(canvas);  // fills the glyph cache
    const double memset_ns = memset_nanoseconds(fb.back);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        draw_mixed_frame(canvas);
        benchmark::DoNotOptimize(fb.back.data());
        benchmark::ClobberMemory();
    }
    report_against_memset(state, per_iteration_ns(state, start), memset_ns);
}
BENCHMARK(BM_MixedFrame)->Unit(benchmark::kMicrosecond);

// The draw outside the loop fills the glyph cache, so the loop times cached text only; the same
// line is drawn over itself each time without a clear.
void BM_DrawTextWarm(benchmark::State& state) {
    Framebuffer fb = ram_screen();
    Canvas canvas{*load_font(embedded_font()), fb};
    draw_text(canvas, LINE, 40, 300, Palette::TEXT, 16.0f);
    for (auto _ : state) {
        draw_text(canvas, LINE, 40, 300, Palette::TEXT, 16.0f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawTextWarm)->Unit(benchmark::kMicrosecond);

// Builds 300 blocks: a title, then 299 blocks whose kinds follow the ten-entry cycle by i % 10 (i
// = 1 gives Paragraph, i = 3 Bullet, i = 5 Link, i = 10 Heading). Paragraph blocks carry twelve
// copies of one sentence.
Page long_page() {
    Page page;
    std::string paragraph;
    for (int i = 0; i < 12; ++i) paragraph += "Người dân Hà Nội đón mùa đông với nhiệt độ xuống thấp. ";
    const BlockKind cycle[] = {BlockKind::Heading, BlockKind::Paragraph, BlockKind::Paragraph, BlockKind::Bullet,
                               BlockKind::Bullet,  BlockKind::Link,      BlockKind::Meta,      BlockKind::Image,
                               BlockKind::Paragraph, BlockKind::Paragraph};
    page.blocks.push_back(Block{"Tin tức hôm nay: thời tiết và giao thông", {}, {}, {}, false, false, BlockKind::Title});
    for (int i = 1; i < 300; ++i) {
        Block b;
        b.kind = cycle[i % 10];
        b.text = b.kind == BlockKind::Paragraph ? paragraph
                 : b.kind == BlockKind::Bullet  ? "Điểm chính số " + std::to_string(i) + ": giá xăng giảm nhẹ"
                                                : "Mục " + std::to_string(i);
        // Only Link blocks get a target, numbered like their text.
        if (b.kind == BlockKind::Link) b.link = "https://example.vn/" + std::to_string(i);
        page.blocks.push_back(std::move(b));
    }
    return page;
}

void BM_LayoutPage300(benchmark::State& state) {
    Framebuffer fb = ram_screen();
    Canvas canvas{*load_font(embedded_font()), fb};
    Page page = long_page();
    for (auto _ : state) {
        // The whole page is laid out again in each iteration, at a width of W - 88 = 1192; the
        // lines counter reports the size of the last layout.
        layout_page(page, canvas, W - 88, H, 1.0f);
        benchmark::DoNotOptimize(page.lines.data());
    }
    state.counters["lines"] = static_cast<double>(page.lines.size());
}
BENCHMARK(BM_LayoutPage300)->Unit(benchmark::kMicrosecond);

}  // namespace
