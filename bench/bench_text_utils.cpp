/*
 * Times clean_text and strip_scripts_styles on a generated page of an exact size. The page is
 * built once per benchmark, outside the timed loop, and throughput is counted in page bytes.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "web_engine/text/text_utils.h"

namespace {

// A news-page-like mix: nested tags with attributes, Vietnamese text, entities, runs of white
// space, an occasional script and CDATA section.
std::string html_page(std::size_t bytes) {
    // The pieces are cycled in order, so each size holds the same mix, and the page seldom ends on
    // a piece boundary.
    static const char* const pieces[] = {
        "<div class=\"item-news\" data-id=\"12345\">\n    ",
        "<h3 class=\"title-news\"><a href=\"https://vnexpress.net/tin-tuc-1.html\" title=\"Tin\">",
        "Giá vàng hôm nay tăng mạnh &amp; USD giảm</a></h3>\n",
        "<p class=\"description\">Thị trường&nbsp;trong nước &#8220;nóng&#8221; lên sau phiên ",
        "giao dịch&hellip; Nhà đầu tư&nbsp;&nbsp;chờ đợi.</p>\r\n\t\t",
        "<img src=\"https://i.vnecdn.net/a.jpg\" alt=\"ảnh\" loading=\"lazy\">",
        "<span class=\"time\">12/12/2026 &ndash; 08:00</span></div>\n",
        "<script>window.dataLayer = window.dataLayer || []; if (a < b) { x(); }</script>",
        "<![CDATA[ Bão số 3 đổ bộ vào miền Trung ]]>",
        "<ul><li>Đà Nẵng</li><li>Huế</li><li>Quảng Nam</li></ul>\n",
    };
    std::string page;
    // Every piece is under 256 bytes, so the appends never grow the buffer past this reserve.
    page.reserve(bytes + 256);
    std::size_t i = 0;
    while (page.size() < bytes) page += pieces[i++ % std::size(pieces)];
    // Cuts to exactly bytes, which can end mid-tag or inside a multi-byte Vietnamese character, so
    // the helpers also meet a truncated tail.
    page.resize(bytes);
    return page;
}

void BM_clean_text(benchmark::State& state) {
    const std::string page = html_page(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(clean_text(page));
    // range(0) equals page.size() after the resize, so the bytes processed are exact.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
// The sizes are 102400 and 1048576 bytes.
BENCHMARK(BM_clean_text)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_strip_scripts_styles(benchmark::State& state) {
    const std::string page = html_page(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(strip_scripts_styles(page));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_strip_scripts_styles)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
