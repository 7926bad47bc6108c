// Building the search, encyclopedia and feed pages from large answers, curl excluded: every
// step the page takes after the answer arrives (UTF-8 check or repair, parsing, scanning,
// blocks). BM_Memcpy copies the same number of bytes, as the yardstick for the ratios.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "web_engine/sources/duckduckgo_page.h"
#include "web_engine/sources/google_page.h"
#include "web_engine/sources/hacker_news_page.h"
#include "web_engine/sources/headlines.h"
#include "web_engine/sources/news_feed.h"
#include "web_engine/sources/wikipedia_page.h"
#include "web_engine/sources/yahoo_news_page.h"
#include "web_engine/text/text_utils.h"
#include "base/utf8.h"

namespace {

// The benchmark's argument read as a byte count; SIZES gives 262144 and 1048576.
std::size_t bytes_of(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)); }

// Repeats a generated entry until the answer is large enough, then closes it.
template <class Entry>
std::string answer(std::size_t bytes, std::string head, Entry entry, const std::string& tail) {
    // Appends entries while head plus tail is still short of bytes, numbering them from 0 so each
    // one differs, so the result overshoots bytes by less than one entry. With bytes 100, head 10,
    // tail 20 and 30-byte entries, the sums 30, 60 and 90 stay below 100, and the third append
    // reaches 120 and stops.
    for (int n = 0; head.size() + tail.size() < bytes; ++n) head += entry(n);
    // The tail closes what the head opened, so the answer is well formed at every size.
    return head + tail;
}

std::string suggestions_answer(std::size_t bytes) {
    // The head already holds the first suggestion, so each generated one starts with a comma and
    // no trailing comma is left to remove.
    return answer(
        bytes, R"(["phở",["phở")", [](int n) { return ",\"phở bò số " + std::to_string(n) + "\""; },
        R"(],["",""],[],{"google:suggesttype":["QUERY"]}])");
}

std::string news_feed(std::size_t bytes) {
    return answer(
        bytes, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel><title>\"phở\" - Google Tin tức</title>",
        [](int n) {
            const std::string id = std::to_string(n);
            // The number goes into the title, link and guid so the items stay distinct; the
            // description carries HTML escaped as entities.
            return "<item><title>Phở Hà Nội &amp; chuyện giữ nghề số " + id + " - VnExpress</title><link>https://news.google.com/rss/articles/CBMi" +
                   id + "?oc=5</link><guid isPermaLink=\"false\">CBMi" + id +
                   "</guid><pubDate>Mon, 09 Dec 2024 07:00:00 GMT</pubDate><description>&lt;a href=\"https://news.google.com/rss/articles/CBMi" +
                   id + "\"&gt;Phở&lt;/a&gt;</description><source url=\"https://vnexpress.net\">VnExpress</source></item>";
        },
        "</channel></rss>");
}

std::string lite_page(std::size_t bytes) {
    return answer(
        bytes, "<html><head><title>phở at DuckDuckGo</title></head><body><table border=\"0\">",
        [](int n) {
            const std::string id = std::to_string(n);
            // Each entry is three rows: the result link, its snippet and the shown address, with
            // entities and Vietnamese text.
            return "<tr><td valign=\"top\">" + id + ".&nbsp;</td><td><a rel=\"nofollow\" href=\"https://vi.wikipedia.org/wiki/Ph" + id +
                   "\" class='result-link'>Phở – Wikipedia số " + id +
                   "</a></td></tr><tr><td>&nbsp;&nbsp;&nbsp;</td><td class='result-snippet'><b>Phở</b> là một món ăn truyền "
                   "thống của Việt Nam &amp; được xem là món ăn tiêu biểu.</td></tr><tr><td>&nbsp;&nbsp;&nbsp;</td><td><span "
                   "class='link-text'>vi.wikipedia.org/wiki/Phở</span></td></tr>";
        },
        "</table></body></html>");
}

// Result markers that never lead to a link: the scan has to look at every one of them.
std::string lite_page_without_links(std::size_t bytes) {
    // Each marker is a cell with text and no href.
    return answer(bytes, "<html><body>", [](int) { return std::string("<td class='result-link'>x</td>"); },
                  "</body></html>");
}

std::string wikipedia_answer(std::size_t bytes) {
    return answer(
        bytes, R"({"batchcomplete":"","query":{"pages":{"2399":{"pageid":2399,"ns":0,"title":"Hà Nội","extract":")",
        [](int n) {
            // The doubled backslash puts the JSON escape backslash-n into the text, so the parser
            // decodes newlines inside one extract string that grows with the size.
            return "== Lịch sử " + std::to_string(n) +
                   " ==\\nHà Nội là thủ đô của nước Cộng hòa xã hội chủ nghĩa Việt Nam, trung tâm chính trị và văn hóa.\\n\\n";
        },
        R"(","thumbnail":{"source":"https://upload.wikimedia.org/t.jpg","width":640,"height":360}}}}})");
}

std::string hacker_news_answer(std::size_t bytes) {
    return answer(
        bytes, R"({"hits":[)",
        [](int n) {
            const std::string id = std::to_string(42361234 + n);
            // The comma goes only before hits after the first, since the head ends with the
            // opening bracket; ids start at 42361234 so objectID, story_id and url differ per hit.
            return std::string(n ? "," : "") +
                   R"({"_highlightResult":{"author":{"matchLevel":"none","matchedWords":[],"value":"dang"},"title":{"matchLevel":"none","matchedWords":[],"value":"Show HN: A tiny browser"}},"_tags":["story","author_dang","story_)" +
                   id + R"(","front_page"],"author":"dang","children":[1,2,3],"created_at":"2024-12-09T07:00:00Z","created_at_i":1733727600,"num_comments":87,"objectID":")" +
                   id + R"(","points":412,"story_id":)" + id +
                   R"(,"title":"Show HN: A tiny browser for handhelds","updated_at":"2024-12-09T09:12:44Z","url":"https://example.org/)" + id + R"("})";
        },
        R"(],"hitsPerPage":20,"nbHits":20,"page":0})");
}

std::string rss_feed(std::size_t bytes) {
    return answer(
        bytes, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel><title>Tin mới nhất</title>",
        [](int n) {
            const std::string id = std::to_string(n);
            // Title and description sit in CDATA, and the description holds a link and an image,
            // while link and guid are plain tags.
            return "<item><title><![CDATA[Giá vàng miếng SJC tăng mạnh phiên " + id +
                   "]]></title><description><![CDATA[<a href=\"https://vnexpress.net/a-" + id +
                   ".html\"><img src=\"https://i1.vnecdn.net/x.jpg\"></a></br>Giá vàng &amp; USD.]]></description><pubDate>Tue, 10 Dec 2024 "
                   "14:05:00 +0700</pubDate><link>https://vnexpress.net/a-" +
                   id + ".html</link><guid>https://vnexpress.net/a-" + id + ".html</guid></item>";
        },
        "</channel></rss>");
}

// Items that every reader skips: no link. The readers go through the whole feed.
std::string rss_feed_without_links(std::size_t bytes) {
    // Each item has a title and a date but no link element.
    return answer(
        bytes, "<rss><channel>",
        [](int n) { return "<item><title>Tin số " + std::to_string(n) + " không có liên kết</title><pubDate>10:00</pubDate></item>"; },
        "</channel></rss>");
}

// Items that a feed opened by its address cannot show (no title, no text): it reads them all.
std::string rss_feed_without_stories(std::size_t bytes) {
    // Each item carries only a guid, with no title or description.
    return answer(
        bytes, "<rss><channel><title>Tin</title>",
        [](int n) { return "<item><guid isPermaLink=\"false\">" + std::to_string(n) + "</guid></item>"; },
        "</channel></rss>");
}

// Shapes that once made JSON reading quadratic: one object of many small pages, an array of
// many empty hits.
std::string wikipedia_many_page_ids(std::size_t bytes) {
    // Entries "1":{}, "2":{} and so on each end in a comma, which the tail's "0" page closes; only
    // that last page has a title and extract.
    return answer(
        bytes, R"({"batchcomplete":"","query":{"pages":{)", [](int n) { return "\"" + std::to_string(n + 1) + "\":{},"; },
        R"("0":{"pageid":1,"ns":0,"title":"Hà Nội","extract":"Hà Nội là thủ đô."}}}})");
}

std::string hacker_news_empty_hits(std::size_t bytes) {
    // The head holds the first empty hit, so each added one starts with a comma.
    return answer(bytes, R"({"hits":[{})", [](int) { return std::string(",{}"); }, R"(],"nbHits":20,"page":0})");
}

// The input is built once before the loop, so generating it is never timed; DoNotOptimize keeps
// each built result from being dropped.
void run(benchmark::State& state, const std::string& input, auto build) {
    for (auto _ : state) benchmark::DoNotOptimize(build(input));
    // Counts input.size(), which can exceed the argument by up to one entry, so throughput matches
    // the bytes actually read.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void BM_Memcpy(benchmark::State& state) {
    // Copies exactly the argument's bytes, slightly fewer than the generated answers at the same
    // size.
    const std::string input(bytes_of(state), 'x');
    std::vector<char> out(input.size());
    for (auto _ : state) {
        std::memcpy(out.data(), input.data(), input.size());
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat memory as read, so the copy cannot be removed as a dead store.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void BM_GoogleSuggestions(benchmark::State& state) {
    run(state, suggestions_answer(bytes_of(state)), [](const std::string& s) {
        // Suggestions only, with the news and result lists empty; read_suggestions gets the raw
        // bytes without a UTF-8 pass.
        return google_page_from("phở", read_suggestions(s, "phở"), {}, {});
    });
}

void BM_GoogleNews(benchmark::State& state) {
    run(state, news_feed(bytes_of(state)),
        [](const std::string& s) { return google_page_from("phở", {}, read_news_results(to_valid_utf8(s)), {}); });
}

void BM_GoogleNewsUnusable(benchmark::State& state) {
    run(state, rss_feed_without_links(bytes_of(state)),
        [](const std::string& s) { return google_page_from("phở", {}, read_news_results(to_valid_utf8(s)), {}); });
}

std::vector<WebResult> lite_search_of(const std::string& s) {
    // Reads results only from valid UTF-8 and gives an empty list otherwise, so the check is timed
    // with the scan.
    return is_valid_utf8(s) ? read_lite_results(s) : std::vector<WebResult>{};
}

void BM_DuckDuckGoResults(benchmark::State& state) {
    // The lite results go in as the last source of the page, with suggestions and news empty.
    run(state, lite_page(bytes_of(state)), [](const std::string& s) { return google_page_from("phở", {}, {}, lite_search_of(s)); });
}

void BM_DuckDuckGoMarkersWithoutLinks(benchmark::State& state) {
    // Passes lite_search_of itself, timing the check and the scan with no page built.
    run(state, lite_page_without_links(bytes_of(state)), lite_search_of);
}

void BM_Wikipedia(benchmark::State& state) {
    // The answer holds one page whose single extract grows with the size.
    run(state, wikipedia_answer(bytes_of(state)),
        [](const std::string& s) { return wikipedia_page_from_answer(s, "Hà Nội", "vi.wikipedia.org"); });
}

void BM_HackerNews(benchmark::State& state) {
    run(state, hacker_news_answer(bytes_of(state)), [](const std::string& s) { return hacker_news_page_from_answer(s); });
}

// The library's own parse of the same bytes, with no limit and no page: the yardstick of the
// JSON pages.
nlohmann::json plain_parse(const std::string& s) { return nlohmann::json::parse(s, nullptr, false); }

// Same bytes as BM_Wikipedia; plain_parse passes no callback and false for exceptions, so bad
// input gives a discarded value instead of a throw. The ratio of the two times is what the page
// adds over the parse.
void BM_WikipediaPlainParse(benchmark::State& state) { run(state, wikipedia_answer(bytes_of(state)), plain_parse); }

// Same bytes as BM_HackerNews, as its parse yardstick.
void BM_HackerNewsPlainParse(benchmark::State& state) { run(state, hacker_news_answer(bytes_of(state)), plain_parse); }

void BM_WikipediaManyPageIds(benchmark::State& state) {
    // An object of many empty page entries; a cost per entry that grows with the whole object
    // would show as time rising faster than size between the two sizes.
    run(state, wikipedia_many_page_ids(bytes_of(state)),
        [](const std::string& s) { return wikipedia_page_from_answer(s, "Hà Nội", "vi.wikipedia.org"); });
}

void BM_WikipediaManyPageIdsPlainParse(benchmark::State& state) {
    run(state, wikipedia_many_page_ids(bytes_of(state)), plain_parse);
}

void BM_HackerNewsEmptyHits(benchmark::State& state) {
    // The same check over an array of many empty hits.
    run(state, hacker_news_empty_hits(bytes_of(state)), [](const std::string& s) { return hacker_news_page_from_answer(s); });
}

void BM_HackerNewsEmptyHitsPlainParse(benchmark::State& state) {
    run(state, hacker_news_empty_hits(bytes_of(state)), plain_parse);
}

void BM_YahooNews(benchmark::State& state) {
    // The Yahoo News page is built from the repaired text.
    run(state, rss_feed(bytes_of(state)), [](const std::string& s) { return yahoo_news_page_from_feed(to_valid_utf8(s)); });
}

void BM_YahooNewsUnusable(benchmark::State& state) {
    run(state, rss_feed_without_links(bytes_of(state)),
        [](const std::string& s) { return yahoo_news_page_from_feed(to_valid_utf8(s)); });
}

void BM_NewsFeed(benchmark::State& state) {
    // news_feed_page gets the raw bytes with the feed address and host; no repair runs in this
    // lambda.
    run(state, rss_feed(bytes_of(state)), [](const std::string& s) { return news_feed_page(s, "https://x.vn/rss", "x.vn"); });
}

void BM_NewsFeedUnusable(benchmark::State& state) {
    // Items with only a guid, which the feed page reads through without showing any.
    run(state, rss_feed_without_stories(bytes_of(state)),
        [](const std::string& s) { return news_feed_page(s, "https://x.vn/rss", "x.vn"); });
}

void BM_Headlines(benchmark::State& state) {
    // body_text turns the answer into text before the headline reader, so its cost is timed too.
    run(state, rss_feed(bytes_of(state)), [](const std::string& s) { return read_headline_items(body_text(s), "VnExpress"); });
}

void BM_HeadlinesUnusable(benchmark::State& state) {
    run(state, rss_feed_without_links(bytes_of(state)),
        [](const std::string& s) { return read_headline_items(body_text(s), "VnExpress"); });
}

}  // namespace

// SIZES follows the arrow in each registration: 262144 and 1048576 bytes, reported in
// milliseconds.
#define SIZES Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond)
// Registered first, so it runs before the figures it is the yardstick for.
BENCHMARK(BM_Memcpy)->SIZES;
BENCHMARK(BM_GoogleSuggestions)->SIZES;
BENCHMARK(BM_GoogleNews)->SIZES;
BENCHMARK(BM_GoogleNewsUnusable)->SIZES;
BENCHMARK(BM_DuckDuckGoResults)->SIZES;
BENCHMARK(BM_DuckDuckGoMarkersWithoutLinks)->SIZES;
BENCHMARK(BM_Wikipedia)->SIZES;
BENCHMARK(BM_HackerNews)->SIZES;
BENCHMARK(BM_WikipediaPlainParse)->SIZES;
BENCHMARK(BM_HackerNewsPlainParse)->SIZES;
BENCHMARK(BM_WikipediaManyPageIds)->SIZES;
BENCHMARK(BM_WikipediaManyPageIdsPlainParse)->SIZES;
BENCHMARK(BM_HackerNewsEmptyHits)->SIZES;
BENCHMARK(BM_HackerNewsEmptyHitsPlainParse)->SIZES;
BENCHMARK(BM_YahooNews)->SIZES;
BENCHMARK(BM_YahooNewsUnusable)->SIZES;
BENCHMARK(BM_NewsFeed)->SIZES;
BENCHMARK(BM_NewsFeedUnusable)->SIZES;
BENCHMARK(BM_Headlines)->SIZES;
BENCHMARK(BM_HeadlinesUnusable)->SIZES;
