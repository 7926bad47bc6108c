// A 10 MB answer, as a misbehaving server or a captive portal might send, is read within each
// page's limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "block_lines.h"
#include "service_fixtures.h"
#include "support/build_kind.h"
#include "support/processor_time.h"

#include "web_engine/sources/duckduckgo_page.h"
#include "web_engine/sources/google_page.h"
#include "web_engine/sources/hacker_news_page.h"
#include "web_engine/sources/headlines.h"
#include "web_engine/sources/wikipedia_page.h"
#include "web_engine/sources/yahoo_news_page.h"

namespace {

constexpr std::size_t TEN_MB = 10u << 20;

std::string times(int n, const std::string& entry) {
    std::string out;
    for (int i = 0; i < n; ++i) out += entry;
    return out;
}

TEST(LargeAnswers, TenMegabytesStayWithinEachPagesLimits) {
    // One answer that is both a feed and a result page, padded to 10 MB.
    std::string markup = "<rss><channel>" + times(40, "<item><title>Tin</title><link>https://a/</link></item>") +
                         times(20, "<tr><td><a href=\"https://a/\" class='result-link'>A</a></td></tr>");
    markup.append(TEN_MB, ' ');
    markup += "</channel></rss>";
    EXPECT_EQ(read_news_results(markup).size(), 12u);
    EXPECT_EQ(yahoo_news_page_from_feed(markup).blocks.size(), 32u);
    EXPECT_EQ(read_headline_items(markup, "VnExpress").size(), 3u);
    EXPECT_EQ(read_lite_results(markup).size(), 12u);

    // An article whose extract is 10 MB long. (Reading JSON is the same for every JSON page;
    // one such parse keeps this test quick.)
    std::string json = R"({"query":{"pages":{"1":{"title":"T","extract":")" + times(200, "Dòng\\n");
    json.append(TEN_MB, 'x');
    json += R"("}}}})";
    const auto wiki = wikipedia_page_from_answer(json, "T", "vi.wikipedia.org");
    ASSERT_TRUE(wiki);
    EXPECT_EQ(wiki->blocks.size(), 124u);
}

// Shapes that once made JSON reading slow: many members in one object, many small objects in one
// array, a long run of escapes in one string, a number beyond the double range. Each page is
// built in linear time and shows what its first entries say.
TEST(LargeAnswers, UnusualJsonShapesBuildTheirPagesQuickly) {
    std::string many_ids = R"({"batchcomplete":"","query":{"pages":{)";
    for (int id = 1; id < 100000; ++id) many_ids += "\"" + std::to_string(id) + "\":{},";
    many_ids += R"("100000":{"pageid":100000,"ns":0,"title":"Hà Nội","extract":"Hà Nội là thủ đô."}}}})";

    std::string empty_hits = R"({"hits":[{})";
    for (int n = 1; n < 250000; ++n) empty_hits += ",{}";
    empty_hits += R"(],"nbHits":250000,"page":0,"hitsPerPage":250000})";

    std::string line_feeds = R"({"batchcomplete":"","query":{"pages":{"7":{"pageid":7,"ns":0,"title":")";
    for (int n = 0; n < 7000000; ++n) line_feeds += "\\n";
    line_feeds += R"(","extract":"Nội dung."}}}})";

    const std::string fixture = service_fixture("wikipedia_ha_noi.json");
    const std::vector<std::string> untouched =
        describe(wikipedia_page_from_answer(fixture, "x", "vi.wikipedia.org").value().blocks);

    std::string huge_number = fixture;
    huge_number.replace(huge_number.find(R"("ns":0)"), 6, R"("ns":1e400)");

    const auto wikipedia = [](const std::string& answer) {
        return [&answer] { return wikipedia_page_from_answer(answer, "x", "vi.wikipedia.org"); };
    };
    struct Case {
        const char* shape;
        std::function<std::optional<Page>()> read;
        std::vector<std::string> first_blocks;  // after the title and the source line
    } cases[] = {
        {"100,000 page ids", wikipedia(many_ids), {"P:Hà Nội là thủ đô.", "H:Khám phá & Tìm kiếm liên quan"}},
        {"250,000 empty hits", [&] { return hacker_news_page_from_answer(empty_hits); },
         {"L:1. Untitled -> https://news.ycombinator.com/item?id=", "M:▲ 0 pts • by anon • 0 bình luận"}},
        {"7 million line feeds in a title", wikipedia(line_feeds), {"P:Nội dung.", "H:Khám phá & Tìm kiếm liên quan"}},
        {"1e400 in an unused member", wikipedia(huge_number), {untouched[2], untouched[3]}},
    };
    // Sanitizers and emulators slow everything down many times; there only the pages are checked.
    const bool timed = !SANITIZED_BUILD && !under_emulator();
    for (const Case& c : cases) {
        // The processor time of the best of three runs: the first run also pays for fresh
        // memory, and other tests share the machine.
        std::optional<Page> page;
        auto took = std::chrono::nanoseconds::max();
        for (int run = 0; run < (timed ? 3 : 1); ++run) {
            const auto start = thread_processor_time();
            page = std::nullopt;
            page = c.read();
            took = std::min(took, thread_processor_time() - start);
        }
        std::printf("%s: %.1f ms\n", c.shape, took.count() / 1e6);
        ASSERT_TRUE(page) << c.shape;
        ASSERT_GE(page->blocks.size(), 4u) << c.shape;
        const std::vector<std::string> lines = describe(page->blocks);
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 4), c.first_blocks) << c.shape;
        // Read in linear time each takes about 60 to 110 ms of processor here, loaded machine
        // included; a read that is quadratic in any of these shapes takes minutes. The bound
        // leaves a shared CI core room to be slower.
        if (timed) {
            EXPECT_LE(took, std::chrono::milliseconds(500)) << c.shape;
        }
    }
    EXPECT_EQ(describe(hacker_news_page_from_answer(empty_hits)->blocks).size(), 2u + 2 * 1000);
}

}  // namespace
