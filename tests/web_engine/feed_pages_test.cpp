// The Hacker News and Yahoo News pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "block_lines.h"
#include "generated_answers.h"
#include "service_fixtures.h"
#include "support/fake_curl.h"
#include "web_engine/curl_process.h"
#include "web_engine/fetch_page.h"
#include "web_engine/sources/hacker_news_page.h"
#include "web_engine/sources/yahoo_news_page.h"

namespace {

using Calls = std::vector<std::vector<std::string>>;

// The front page is read from the Algolia search API for Hacker News, twenty hits per request,
// rather than from the site itself.
const std::string HN_API = "https://hn.algolia.com/api/v1/search?tags=front_page&hitsPerPage=20";
// Hacker News gets its own user agent and an eight-second limit; the Yahoo feed is fetched with
// the shared browser agent.
const std::vector<std::string> HN_CALL = {"-k", "-sL", "-m", "8", "-A", "Nimbra/1.0 (TrimUI Handheld)", HN_API};
const std::string YAHOO_FEED = "https://news.yahoo.com/rss/";
const std::vector<std::string> YAHOO_CALL = {"-k", "-sL", "-m", "8", "-A", BROWSER_USER_AGENT, YAHOO_FEED};
// The paragraph that a Yahoo feed yielding no usable item shows instead of stories.
const std::string YAHOO_FAILED =
    "P:Không thể tải nguồn cấp tin tức từ Yahoo News. Vui lòng kiểm tra lại kết nối mạng.";

TEST(HackerNewsPage, NumberedStoriesFromARealAnswer) {
    FakeCurl curl;
    curl.respond(HN_API, service_fixture("hn_front_page.json"));
    const Page page = fetch_page("https://news.ycombinator.com/news");
    EXPECT_EQ(curl.calls(), Calls{HN_CALL});
    EXPECT_EQ(page.title, "Hacker News");
    EXPECT_EQ(page.url, "https://news.ycombinator.com");
    EXPECT_EQ(page.site, "news.ycombinator.com");
    // Each story gives a numbered link block and a meta line. The fixture shows the defaults: no
    // title reads "Untitled", no author "anon", and missing points or comments read 0. With no
    // story address, the link goes to the discussion item by objectID, even when that id is empty.
    // Titles stay literal text, so "<browser>" is kept, and the largest 64-bit integer prints
    // whole.
    EXPECT_EQ(describe(page.blocks),
              (std::vector<std::string>{
                  "T:Hacker News • Front Page",
                  "M:Trending Technology & Community Discussions",
                  "L:1. Show HN: A tiny <browser> for handhelds & consoles -> https://example.org/tiny-browser",
                  "M:▲ 412 pts • by dang • 87 bình luận",
                  "L:2. Ask HN: What are you reading this week? -> https://news.ycombinator.com/item?id=42360001",
                  "M:▲ -3 pts • by throwaway42 • 0 bình luận",
                  "L:3. Untitled -> https://news.ycombinator.com/item?id=42359999",
                  "M:▲ 0 pts • by anon • 0 bình luận",
                  "L:4. Big numbers -> https://news.ycombinator.com/item?id=42359000",
                  "M:▲ 9223372036854775807 pts • by pg • 0 bình luận",
                  "L:5. Untitled -> https://news.ycombinator.com/item?id=",
                  "M:▲ 0 pts • by anon • 0 bình luận",
              }));
}

TEST(HackerNewsPage, AnswersWithoutAHitsListGiveTheBuiltInStories) {
    // The built-in stories replace the live list, and they link to encyclopedia entries through
    // "wiki:" addresses.
    const std::vector<std::string> fallback = {
        "T:Hacker News & Tech Brief",
        "M:Curated Headlines • Ready for Reading",
        "L:1. TrimUI Brick & Smart Pro Custom Firmware Ecosystem -> wiki:TrimUI",
        "M:▲ 342 pts • by retro • 128 bình luận",
        "L:2. Why Rust Fits Embedded Systems and Handheld Framebuffer UIs -> wiki:Rust_(programming_language)",
        "M:▲ 285 pts • by system • 94 bình luận",
        "L:3. Via Browser: Minimalist Design Architecture -> wiki:Web_browser",
        "M:▲ 198 pts • by minimalist • 67 bình luận",
        "L:4. Linux Kernel 4.9 LTS for Allwinner A133p -> wiki:Linux_kernel",
        "M:▲ 156 pts • by kernel_dev • 42 bình luận",
        "L:5. RetroArch and Emulation Station Best Practices -> wiki:RetroArch",
        "M:▲ 140 pts • by emu_pro • 53 bình luận",
    };
    // 100000 nested brackets, to check that a very deep answer yields no page.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // None of these answers holds a usable hits array: empty, HTML, no key, an object, a top-level
    // array, invalid UTF-8 in a title, cut-off JSON, or nesting too deep.
    // hacker_news_page_from_answer returns nothing for each one.
    for (const std::string& answer : {std::string(), std::string("<html>429 Too Many Requests</html>"),
                                     std::string(R"({"nbHits":0})"), std::string(R"({"hits":{"0":{}}})"),
                                     std::string(R"([{"hits":[]}])"), std::string("{\"hits\":[{\"title\":\"\xFF\"}]}"),
                                     std::string(R"({"hits":[{"title":"cut")"), deep}) {
        EXPECT_FALSE(hacker_news_page_from_answer(answer)) << answer.substr(0, 60);
    }
    {
        // The same fallback shows when the service answers with something unreadable and when curl
        // cannot be run at all.
        FakeCurl curl;
        curl.respond(HN_API, "<html>429 Too Many Requests</html>");
        EXPECT_EQ(describe(hacker_news_page().blocks), fallback);
    }
    FakeCurl curl;
    curl.make_missing();
    EXPECT_EQ(describe(hacker_news_page().blocks), fallback);
}

TEST(HackerNewsPage, ShowsAtMostTheFirstThousandHits) {
    // Straddles the cap: 999 and 1000 hits show every story, and 1001 shows 1000. Each story is
    // two blocks after the two header blocks, so 1001 hits give 2 + 2 × 1000 = 2002 blocks, the
    // last link numbered 1000.
    for (const int hits : {999, 1000, 1001}) {
        std::string list = hn_hit(1);
        for (int n = 2; n <= hits; ++n) list += "," + hn_hit(n);
        const auto page = hacker_news_page_from_answer(hn_answer(list));
        ASSERT_TRUE(page);
        const std::size_t shown = std::min(hits, 1000);
        ASSERT_EQ(page->blocks.size(), 2 + 2 * shown) << hits;
        EXPECT_EQ(page->blocks[page->blocks.size() - 2].text,
                  std::to_string(shown) + ". Story " + std::to_string(shown) + ": a tiny browser for handhelds");
    }
}

TEST(HackerNewsPage, AnAnswerUpToTheCaptureLimitShowsItsFirstHits) {
    // Far more values than are kept as a tree: the first hits are still shown, not the built-in stories.
    const auto page = hacker_news_page_from_answer(hn_answer_of_size(MAX_CAPTURED_BYTES - 1000));
    ASSERT_TRUE(page);
    ASSERT_EQ(page->blocks.size(), 2u + 2 * 1000);
    EXPECT_EQ(describe({page->blocks[2], page->blocks[3]}),
              (std::vector<std::string>{"L:1. Story 1: a tiny browser for handhelds -> https://example.org/s/42360001",
                                        "M:▲ 412 pts • by dang • 87 bình luận"}));
}

TEST(HackerNewsPage, NumbersBeyondTheDoubleRangeReadAsZero) {
    // 1e400 and -1e999 overflow a double. The story is still shown, with both counts read as 0.
    std::string answer = hn_answer(hn_hit(1) + R"(,{"points":1e400,"num_comments":-1e999,"objectID":"7","title":"Huge"})");
    // The 20 bytes replaced are exactly "processingTimeMS":1, so an overflowing number in a field
    // the page does not show also leaves the answer readable.
    answer.replace(answer.find(R"("processingTimeMS":1)"), 20, R"("processingTimeMS":1E+400)");
    const auto page = hacker_news_page_from_answer(answer);
    ASSERT_TRUE(page);
    EXPECT_EQ(describe(page->blocks),
              (std::vector<std::string>{
                  "T:Hacker News • Front Page",
                  "M:Trending Technology & Community Discussions",
                  "L:1. Story 1: a tiny browser for handhelds -> https://example.org/s/42360001",
                  "M:▲ 412 pts • by dang • 87 bình luận",
                  "L:2. Huge -> https://news.ycombinator.com/item?id=7",
                  "M:▲ 0 pts • by anon • 0 bình luận",
              }));
}

// An empty list is a valid answer: the live header shows with no stories, unlike a missing list,
// which brings the built-in ones.
TEST(HackerNewsPage, AnEmptyHitsListIsStillTheLivePage) {
    const auto page = hacker_news_page_from_answer(R"({"hits":[],"nbHits":0})");
    ASSERT_TRUE(page);
    EXPECT_EQ(describe(page->blocks),
              (std::vector<std::string>{"T:Hacker News • Front Page", "M:Trending Technology & Community Discussions"}));
}

TEST(YahooNewsPage, NumberedItemsFromARealFeed) {
    FakeCurl curl;
    curl.respond(YAHOO_FEED, service_fixture("yahoo_news.rss"));
    const Page page = fetch_page("yahoo:news");
    EXPECT_EQ(curl.calls(), Calls{YAHOO_CALL});
    EXPECT_EQ(page.title, "Yahoo News • Tin tức Quốc tế");
    EXPECT_EQ(page.url, "https://news.yahoo.com");
    EXPECT_EQ(page.site, "yahoo.com");
    // An item becomes a numbered link, then a paragraph only if it has a description, then a meta
    // line only if it has a date. So the third item ends with its link alone.
    EXPECT_EQ(describe(page.blocks),
              (std::vector<std::string>{
                  "T:Yahoo News • Tin tức Quốc tế & Thời sự",
                  "M:Nguồn tin: Yahoo News RSS Feed • Toàn cầu",
                  "L:1. Storm brings heavy snow & ice to the Northeast -> "
                  "https://www.yahoo.com/news/storm-brings-heavy-snow-ice-080512345.html",
                  "M:Yahoo News • 2024-12-09T08:05:12Z",
                  "L:2. Markets rally as “inflation” cools -> "
                  "https://www.yahoo.com/news/markets-rally-inflation-cools-071000456.html",
                  "P:Stocks rose on Monday & bond yields fell.",
                  "M:Yahoo News • 2024-12-09T07:10:00Z",
                  "L:3. Scientists map the deep ocean floor -> "
                  "https://www.yahoo.com/news/scientists-map-deep-ocean-floor-060000789.html",
              }));
}

// 31 items give 32 blocks: the two header blocks plus 30 links, since items without a description
// or date add nothing more.
TEST(YahooNewsPage, ThirtyItemsAtMost) {
    std::string feed = "<rss><channel>";
    for (int i = 1; i <= 31; ++i) {
        feed += "<item><title>T" + std::to_string(i) + "</title><link>https://y/" + std::to_string(i) + "</link></item>";
    }
    const Page page = yahoo_news_page_from_feed(feed + "</channel></rss>");
    ASSERT_EQ(page.blocks.size(), 32u);
    EXPECT_EQ(page.blocks.back().text, "30. T30");
}

TEST(YahooNewsPage, FeedsThatShowNothingExplainWhy) {
    // Items missing a title or a link are skipped. A channel without items, an item never closed
    // and an empty answer all end in the failure paragraph.
    for (const std::string feed : {"<rss><item><title>t</title></item><item><link>l</link></item></rss>",
                                    "<rss><channel><title>Yahoo</title></channel></rss>",
                                    "<rss><item><title>t</title><link>https://y/1</link>", ""}) {
        EXPECT_EQ(describe(yahoo_news_page_from_feed(feed).blocks, 2), std::vector<std::string>{YAHOO_FAILED}) << feed;
    }
    {
        FakeCurl curl;
        // An empty body with a nonzero status.
        curl.respond(YAHOO_FEED, "", 28);
        EXPECT_EQ(describe(yahoo_news_page().blocks, 2), std::vector<std::string>{YAHOO_FAILED});
    }
    FakeCurl curl;
    curl.make_missing();
    EXPECT_EQ(describe(yahoo_news_page().blocks, 2), std::vector<std::string>{YAHOO_FAILED});
}

TEST(YahooNewsPage, LegacyEncodedFeedIsReadWithReplacementCharacters) {
    FakeCurl curl;
    // ISO-8859-1 bytes: "Café" and "Zoë".
    curl.respond(YAHOO_FEED, "<rss><item><title>Caf\xE9 news</title><link>https://y/1</link>"
                             "<description>Zo\xEB</description></item></rss>");
    EXPECT_EQ(describe(yahoo_news_page().blocks, 2),
              (std::vector<std::string>{"L:1. Caf\xEF\xBF\xBD news -> https://y/1", "P:Zo\xEF\xBF\xBD"}));
}

}  // namespace
