// The whole reading path of one saved answer, from the bytes curl printed to the laid-out
// column: unpacking and repairing the text, reading the page, laying it out. Each stage is
// also given against a plain memcpy of the answer's bytes timed in the same run.
//
// The answer is the file named by NIMBRA_BENCH_PAGE (a saved page, or any hostile answer);
// without it the benchmark is skipped.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "embedded_font.h"
#include "framebuffer/framebuffer.h"
#include "graphics/canvas.h"
#include "graphics/canvas_fixture.h"
#include "graphics/font.h"
#include "graphics/layout.h"
#include "web_engine/readers/web_page.h"
#include "web_engine/text/text_utils.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_ReadingPath(benchmark::State& state) {
    const char* path = std::getenv("NIMBRA_BENCH_PAGE");
    if (path == nullptr) {
        state.SkipWithError("set NIMBRA_BENCH_PAGE to a saved answer");
        return;
    }
    std::ifstream file(path, std::ios::binary);
    const std::string answer{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    Framebuffer fb = ram_framebuffer(8, 8);
    Canvas canvas{*load_font(embedded_font()), fb};
    std::string copy(answer.size(), '\0');
    double copy_s = 0, body_s = 0, read_s = 0, layout_s = 0;
    std::size_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string input = answer;
        auto t = Clock::now();
        std::memcpy(copy.data(), answer.data(), answer.size());
        benchmark::ClobberMemory();
        copy_s += since(t);
        state.ResumeTiming();
        t = Clock::now();
        std::string body = take_body_text(std::move(input));
        body_s += since(t);
        t = Clock::now();
        Page page = read_html_page(std::move(body), "https://news.example/bai-viet");
        read_s += since(t);
        t = Clock::now();
        layout_page(page, canvas, 1280 - 88, 720, 1.0f);
        layout_s += since(t);
        lines = page.lines.size();
        benchmark::DoNotOptimize(page);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["memcpy_us"] = copy_s / n * 1e6;
    state.counters["x_memcpy"] = (body_s + read_s + layout_s) / copy_s;
    state.counters["body_x"] = body_s / copy_s;
    state.counters["read_x"] = read_s / copy_s;
    state.counters["layout_x"] = layout_s / copy_s;
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["bytes"] = static_cast<double>(answer.size());
}
BENCHMARK(BM_ReadingPath)->Unit(benchmark::kMillisecond);

}  // namespace
