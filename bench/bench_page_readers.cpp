// Article reader and listing extractor over generated pages of realistic shape.
#include <benchmark/benchmark.h>

#include <string>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "web_engine/readers/article_reader.h"
#include "web_engine/readers/listing_extractor.h"
#include "web_engine/readers/web_page.h"
#include "web_engine/text/text_utils.h"

namespace {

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

std::string listing_page(std::size_t bytes) {
    std::string page = HEAD + "<section class=\"section-news\">";
    for (int n = 0; page.size() < bytes; ++n) page += listing_chunk(n);
    return page + "</section>" + FOOT;
}

void BM_ArticleReader(benchmark::State& state) {
    const std::string page = article_page(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(article_reader(page, "news.example.vn", "https://news.example.vn/bai-viet.html"));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

// Text that never closes a block: the scanner reads every byte and cleans one long leftover.
std::string unstructured_page(std::size_t bytes) {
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
    const std::string page = listing_page(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(listing_extractor(page, "news.example.vn", "https://news.example.vn/"));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}

// The answer read by the whole reading path: a saved page named by NIMBRA_BENCH_PAGE (a real page
// measured by hand, never kept in the repository), otherwise a generated 1 MB article.
const std::string& reading_path_answer() {
    static const std::string answer = [] {
        const char* path = std::getenv("NIMBRA_BENCH_PAGE");
        std::string bytes;
        if (std::FILE* f = path ? std::fopen(path, "rb") : nullptr) {
            char buffer[1 << 16];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
            std::fclose(f);
            return bytes;
        }
        return article_page(1 << 20);
    }();
    return answer;
}

// Everything after curl has answered: the text of the answer, then the readers, as for "--url".
void BM_ReadingPath(benchmark::State& state) {
    const std::string& answer = reading_path_answer();
    for (auto _ : state) {
        benchmark::DoNotOptimize(read_html_page(body_text(answer), "https://news.example.vn/bai-viet.html"));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
}

// The yardstick for the line above: one plain copy of the same bytes.
void BM_ReadingPathMemcpy(benchmark::State& state) {
    const std::string& answer = reading_path_answer();
    std::string copy(answer.size(), '\0');
    for (auto _ : state) {
        std::memcpy(copy.data(), answer.data(), answer.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
}

// The other yardstick: one copy of the page into a buffer of its own, as each page-sized
// allocation of the reading path costs when the allocator hands back fresh pages.
void BM_ReadingPathFreshCopy(benchmark::State& state) {
    const std::string& answer = reading_path_answer();
    for (auto _ : state) {
        std::string copy(answer);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
}

}  // namespace

BENCHMARK(BM_ReadingPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadingPathMemcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadingPathFreshCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArticleReader)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArticleReaderUnstructured)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingExtractor)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
