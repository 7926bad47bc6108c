// Article reader and listing extractor over generated pages of realistic shape.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "main/memory_policy.h"
#include "web_engine/readers/article_reader.h"
#include "web_engine/readers/listing_extractor.h"
#include "web_engine/readers/page_data.h"
#include "web_engine/readers/web_page.h"
#include "web_engine/text/text_utils.h"

// Counts allocations of at least `big_allocation_bytes`: the reading path should copy a page
// as few times as it can.
namespace {
// SIZE_MAX leaves every allocation uncounted; read_page_bench lowers it only around the timed read
// and restores it afterwards.
std::atomic<std::size_t> big_allocation_bytes{SIZE_MAX};
std::atomic<std::size_t> big_allocations{0};
}  // namespace

// Replaces the global operator new so that allocations at or above the threshold are counted.
// Relaxed ordering is enough, because only the count is read. A request of zero bytes asks malloc
// for one byte so that a distinct non-null pointer comes back, and a failed malloc throws
// std::bad_alloc as the standard operator does.
__attribute__((noinline)) void* operator new(std::size_t size) {
    if (size >= big_allocation_bytes.load(std::memory_order_relaxed)) {
        big_allocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Both deletes pair with the malloc above by calling free.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Every generated page opens with this head of meta tags, a stylesheet link, inline style and
// script, and a navigation list, so the readers always have markup to skip before the content.
const std::string HEAD = R"(<!DOCTYPE html><html lang="vi"><head><meta charset="utf-8">
<title>Giá vàng hôm nay tăng mạnh - Tin tức</title>
<meta property="og:title" content="Giá vàng hôm nay tăng mạnh">
<meta property="og:description" content="Giá vàng trong nước sáng nay tiếp tục tăng theo đà thế giới, nhà đầu tư thận trọng.">
<meta property="og:image" content="https://cdn.example.vn/2024/lead.jpg">
<link rel="stylesheet" href="/style.css"><style>body{font-family:sans-serif}.nav a{color:#333}</style>
<script>window.dataLayer=window.dataLayer||[];function gtag(){dataLayer.push(arguments);}</script>
</head><body><header class="site-header"><nav><ul><li><a href="/">Trang chủ</a></li><li><a href="/kinh-doanh">Kinh doanh</a></li>
<li><a href="/the-gioi">Thế giới</a></li></ul></nav></header>)";

const std::string FOOT = R"(<footer><p>© Báo điện tử. Giấy phép số 123/GP-BTTTT.</p></footer>
<script src="/app.js"></script></body></html>)";

// One stretch of article text: paragraphs with inline links, a sub-heading, a picture, a list.
std::string article_chunk(int n) {
    // The number n goes into the heading, the link targets and the picture, so no two chunks are
    // alike.
    const std::string id = std::to_string(n);
    return "<h2>Diễn biến thị trường phiên " + id + "</h2>"
           "<p>Theo ghi nhận lúc 9h, giá vàng miếng SJC được các doanh nghiệp niêm yết ở mức 79,5 triệu đồng mỗi lượng "
           "mua vào và 81,5 triệu đồng bán ra, tăng 500.000 đồng so với <a href=\"/gia-vang-" + id + "\">phiên trước</a>.</p>"
           "<p>Các chuyên gia cho rằng đà tăng của kim loại quý đến từ kỳ vọng <b>cắt giảm lãi suất</b> &amp; nhu cầu "
           "trú ẩn an toàn gia tăng trong bối cảnh địa chính trị căng thẳng.</p>"
           "<figure><img data-src=\"https://cdn.example.vn/2024/anh-" + id + ".jpg\" alt=\"Khách mua vàng tại cửa hàng\">"
           "<figcaption>Khách mua vàng tại một cửa hàng ở Hà Nội.</figcaption></figure>"
           "<ul><li>Vàng nhẫn tăng 300.000 đồng</li><li>USD tự do giảm nhẹ</li></ul>"
           "<div class=\"related\"><a href=\"/tin-lien-quan-" + id + "\">Người dân xếp hàng mua vàng từ sáng sớm</a></div>";
}

// Chunks are appended until the page reaches the requested size, so the result exceeds it by less
// than one chunk plus the closing tags and the footer.
std::string article_page(std::size_t bytes) {
    std::string page = HEAD + "<main><article class=\"story\">";
    for (int n = 0; page.size() < bytes; ++n) page += article_chunk(n);
    return page + "</article></main>" + FOOT;
}

// One entry of a front page: picture, headline link, summary.
std::string listing_chunk(int n) {
    const std::string id = std::to_string(n);
    return "<div class=\"item-news\"><a class=\"thumb\" href=\"/bai-viet-" + id + ".html\"><img src=\"https://cdn.example.vn/thumb/" +
           id + ".jpg\" alt=\"\"></a><h3 class=\"title-news\"><a href=\"/bai-viet-" + id + ".html\" title=\"Tin nóng số " + id +
           " trong ngày\">Tin nóng số " + id + " trong ngày hôm nay</a></h3><p class=\"description\">Tóm tắt nội dung của bài viết số " +
           id + ", cập nhật liên tục.</p></div><script>ads.push(" + id + ")</script>";
}

// Grows the same way as article_page, with front-page entries, each followed by a small script.
std::string listing_page(std::size_t bytes) {
    std::string page = HEAD + "<section class=\"section-news\">";
    for (int n = 0; page.size() < bytes; ++n) page += listing_chunk(n);
    return page + "</section>" + FOOT;
}

void BM_ArticleReader(benchmark::State& state) {
    // range(0) is the requested size; the bytes-processed figure uses the real page.size().
    const std::string page = article_page(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(article_reader(page, "news.example.vn", "https://news.example.vn/bai-viet.html"));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

// Text that never closes a block: the scanner reads every byte and cleans one long leftover.
std::string unstructured_page(std::size_t bytes) {
    // Only spans and a trailing space per line, without any paragraph or block element, up to the
    // requested size.
    std::string page = HEAD;
    for (int n = 0; page.size() < bytes; ++n) {
        page += "<span class=\"w\">Dòng chữ số " + std::to_string(n) + " không có thẻ đoạn văn &amp; không có liên kết.</span> ";
    }
    return page + FOOT;
}

void BM_ArticleReaderUnstructured(benchmark::State& state) {
    const std::string page = unstructured_page(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(article_reader(page, "news.example.vn", "https://news.example.vn/bai-viet.html"));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

void BM_ListingExtractor(benchmark::State& state) {
    // Front-page markup for the listing extractor, timed the same way as the article reader.
    const std::string page = listing_page(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(listing_extractor(page, "news.example.vn", "https://news.example.vn/"));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

// A page shaped like a large real news article: a head of meta tags and a JSON-LD script
// without a body, big inline style and script blocks, a navigation header, the story inside
// an article element, a footer of links and trailing scripts.
std::string real_shaped_page(std::size_t bytes) {
    // The page is split by fractions of bytes: head and style up to 45%, script blocks up to 72%,
    // a fixed navigation of 40 items, the article up to 90%, and footer links up to the full size.
    // For bytes = 1 MiB the marks are 471859, 754974 and 943718. Each loop stops at the first
    // piece that crosses its mark, and a loop whose mark is already passed adds nothing.
    std::string page = R"(<!DOCTYPE html><html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width,minimum-scale=1,initial-scale=1">
<title>Markets rally as gold climbs | Business | The Daily</title>
<meta name="description" content="Gold prices climbed for a third day as investors weighed the outlook for interest rates.">
<meta property="og:url" content="https://www.daily.example/business/gold-climbs">
<meta property="og:type" content="article"><meta property="og:title" content="Markets rally as gold climbs">
<meta property="og:image" content="https://i.daily.example/img/media/lead/master/1200.jpg?width=1200&amp;quality=85">
<meta name="twitter:card" content="summary_large_image"><meta name="twitter:site" content="@daily">
<script type="application/ld+json">{"@type":"Organization","@context":"https://schema.org","name":"The Daily",
"url":"https://www.daily.example/","logo":{"@type":"ImageObject","url":"https://up.daily.example/logo.png"}}</script>
)";
    const std::size_t styles_end = bytes * 45 / 100;
    page += "<style class=\"js-loggable\">\n";
    for (int n = 0; page.size() < styles_end; ++n) {
        const std::string id = std::to_string(n);
        page += ".content__article-body .rule-" + id + ",.svg figcaption:before{background-image:url(https://assets."
                "daily.example/images/" + id + "/activity.gif);margin:0 0 1.5rem;font-family:\"Guardian Egyptian Web\","
                "Georgia,serif}\n@media (min-width:46.25em){.fc-item--" + id + " .fc-item__title{font-size:1.25rem}}\n";
    }
    page += "</style>\n";
    const std::size_t scripts_end = bytes * 72 / 100;
    for (int n = 0; page.size() < scripts_end; ++n) {
        const std::string id = std::to_string(n);
        page += "<script id=\"config-" + id + "\">window.guardian=window.guardian||{};var cfg" + id +
                "={page:{section:\"business\",isFront:false,ajaxUrl:\"https://api.daily.example\"},switches:{a" +
                id + ":true}};if(cfg" + id + ".page.isFront===false&&n<" + id + "){document.documentElement.className+=\""
                " js-on\";}for(var i=0;i<10;i++){x[i]=i*2;}</script>\n";
    }
    page += R"(</head><body><header class="site-header"><nav class="pillars"><ul>)";
    // The navigation does not scale with bytes; it is always 40 items.
    for (int n = 0; n < 40; ++n) {
        page += "<li class=\"pillars__item\"><a class=\"pillar-link\" href=\"/section-" + std::to_string(n) +
                "\" data-link-name=\"nav2 : primary\">Section " + std::to_string(n) + "</a></li>";
    }
    page += "</ul></nav></header><main id=\"maincontent\"><article id=\"article\" class=\"content content--article\">";
    const std::size_t article_end = bytes * 90 / 100;
    for (int n = 0; page.size() < article_end; ++n) page += article_chunk(n);
    page += "</article></main><footer class=\"l-footer\"><ul>";
    for (int n = 0; page.size() < bytes; ++n) {
        page += "<li><a href=\"https://www.daily.example/info/" + std::to_string(n) +
                "\" data-link-name=\"footer\">About us — Liên hệ " + std::to_string(n) + "</a></li>";
    }
    return page + "</ul></footer></body></html>";
}

// The whole reading path after curl returns, from the bytes it printed to the Page, with a
// plain copy of the same bytes timed alongside as the yardstick for this noisy machine.
void read_page_bench(benchmark::State& state, const std::string& page) {
    // The page is copied into input again while timing is paused, because the read path receives
    // it by std::move. The memcpy is timed with its own clock during the pause and summed apart,
    // so x_memcpy is the ratio of the two sums.
    std::string input;
    std::string copy(page.size(), '\0');
    double path_seconds = 0;
    double copy_seconds = 0;
    std::size_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        input = page;
        auto t0 = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), page.data(), page.size());
        benchmark::ClobberMemory();
        copy_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        big_allocations = 0;
        // Only allocations of at least half the page count, e.g. 524288 bytes for a 1 MiB page,
        // and only from here until the threshold is reset after the timed call.
        big_allocation_bytes = page.size() / 2;
        state.ResumeTiming();
        t0 = std::chrono::steady_clock::now();
        Page result = read_html_page(take_body_text(std::move(input)), "https://www.daily.example/business/gold-climbs");
        path_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        big_allocation_bytes = SIZE_MAX;
        // Keeps the last iteration's count, not a total over all iterations.
        allocations = big_allocations;
        benchmark::DoNotOptimize(result);
        // Freeing the result happens here with timing paused, so its cost stays out of the figure.
        result = Page{};
        state.ResumeTiming();
    }
    state.counters["x_memcpy"] = path_seconds / copy_seconds;
    state.counters["page_allocs"] = static_cast<double>(allocations);
    state.counters["page_bytes"] = static_cast<double>(page.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

void BM_ReadHtmlPage(benchmark::State& state) {
    read_page_bench(state, real_shaped_page(static_cast<std::size_t>(state.range(0))));
}

void BM_MemcpyPage(benchmark::State& state) {
    const std::string page = real_shaped_page(static_cast<std::size_t>(state.range(0)));
    // The target buffer is allocated once, outside the loop, so every iteration copies into memory
    // that is already in use.
    std::string copy(page.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), page.data(), page.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

// The other yardstick: one copy of the page into a buffer of its own, as each page-sized
// allocation costs when the allocator hands back fresh pages of memory.
void BM_FreshCopyPage(benchmark::State& state) {
    const std::string page = real_shaped_page(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // Each iteration allocates, copies and frees a page-sized string, for comparison with
        // BM_MemcpyPage.
        std::string copy(page);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

// The page-data document of a forum's front page: thread cards with their links, authors and
// counts, as such sites embed them.
std::string page_data_document(std::size_t bytes) {
    // The feed is an array of thread objects; ids start at 1000000, so every id has seven digits,
    // and the comma goes before every entry but the first, which keeps the JSON valid. Entries are
    // added until the document reaches the requested size, and the closing text then ends the
    // array and adds the other top-level fields.
    std::string doc = R"({"props":{"pageProps":{"feed":[)";
    for (int n = 0; doc.size() < bytes; ++n) {
        const std::string id = std::to_string(1000000 + n);
        if (n > 0) doc += ',';
        doc += R"({"thread_id":)" + id + R"(,"thread_title":"Đánh giá máy chơi game cầm tay số )" + id +
               R"(","links":{"permalink":"https://forum.example.vn/threads/)" + id +
               R"(/","first_post":"https://forum.example.vn/posts/)" + id +
               R"(/"},"first_post":{"post_id":)" + id + R"(,"post_body_plain_text":"Mới mua máy, pin ổn."},)"
               R"("creator_user":{"user_id":42,"username":"retro_fan","links":{"avatar":"https://forum.example.vn/data/avatars/m/42.jpg"}},)"
               R"("thread_view_count":15234,"thread_post_count":87,"thread_is_sticky":false,"thread_create_date":1733727600})";
    }
    return doc + R"(]}},"page":"/","query":{},"buildId":"b1a2c3","isFallback":false,"gssp":true})";
}

void BM_PageDataPage(benchmark::State& state) {
    const std::string doc = page_data_document(static_cast<std::size_t>(state.range(0)));
    // The document goes inside a script element of type application/json with the id
    // __NEXT_DATA__, after an empty div.
    const std::string page = "<html><head><title>Diễn đàn</title></head><body><div id=\"__next\"></div>"
                             "<script id=\"__NEXT_DATA__\" type=\"application/json\">" + doc + "</script></body></html>";
    for (auto _ : state) benchmark::DoNotOptimize(page_data_page(page, "https://forum.example.vn/", "forum.example.vn"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

// The library's own parse of the same document: the yardstick of the page-data page.
void BM_PageDataPlainParse(benchmark::State& state) {
    const std::string doc = page_data_document(static_cast<std::size_t>(state.range(0)));
    // With no callback and allow_exceptions set to false, nlohmann::json returns a discarded value
    // on malformed input instead of throwing.
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(doc, nullptr, false));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}

// The allocator policy the program sets at start-up, so the figures are the program's.
const bool memory_policy_set = [] {
    // This runs while this file's statics are initialised, before the registrations at the bottom
    // of the file, so every benchmark here runs under the policy.
    keep_freed_memory_for_reuse();
    return true;
}();

// A saved page named by NIMBRA_BENCH_PAGE, for measuring real pages by hand.
std::string page_from_environment() {
    // An unset variable and a file that cannot be opened both give an empty page, and in both
    // cases no benchmark is registered.
    const char* path = std::getenv("NIMBRA_BENCH_PAGE");
    std::string page;
    if (path == nullptr) return page;
    if (std::FILE* file = std::fopen(path, "rb")) {
        char buffer[1 << 16];
        // Reads in 64 KiB pieces until fread returns 0.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) page.append(buffer, n);
        std::fclose(file);
    }
    return page;
}

const bool saved_page_registered = [] {
    // A static local, so the lambda can refer to the page without capturing it and the string
    // outlives the registration.
    static const std::string page = page_from_environment();
    if (!page.empty()) {
        benchmark::RegisterBenchmark("BM_ReadSavedPage", [](benchmark::State& state) { read_page_bench(state, page); })
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

// Page sizes of 100 KiB, 1 MiB and 4 MiB, to show how the reading path scales; the yardsticks
// below are measured at 1 MiB only.
BENCHMARK(BM_ReadHtmlPage)->Arg(100 << 10)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyPage)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshCopyPage)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArticleReader)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArticleReaderUnstructured)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageDataPage)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageDataPlainParse)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingExtractor)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
