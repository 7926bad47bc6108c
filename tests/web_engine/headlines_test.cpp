/*
 * Checks fetch_headlines, which reads the VnExpress latest-news feed and falls back to the Tuổi
 * Trẻ feed when the first one fails or yields no usable item, keeping at most three items. Each
 * step is logged to stderr with a "[News]" prefix, so the tests capture stderr and compare the
 * whole log. FakeCurl answers by address and records the calls, and a gzip-compressed answer is
 * still read. read_headline_items and headline_meta, which turn feed items and publication times
 * into a NewsItem's title, meta line and link, are tested alone.
 */
#include "web_engine/sources/headlines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gzip_bytes.h"
#include "service_fixtures.h"
#include "support/fake_curl.h"
#include "web_engine/curl_process.h"

namespace {

using Calls = std::vector<std::vector<std::string>>;

const std::string VNEXPRESS = "https://vnexpress.net/rss/tin-moi-nhat.rss";
const std::string TUOITRE = "https://tuoitre.vn/rss/tin-moi-nhat.rss";

// Feed requests use the long --max-time form with a 5-second limit.
std::vector<std::string> feed_call(const std::string& address) {
    return {"-k", "-sL", "--max-time", "5", "-A", BROWSER_USER_AGENT, address};
}

struct Fetched {
    std::vector<NewsItem> items;
    std::string log;
};

// Stderr is captured only around the fetch, so the log holds exactly the fetch's own lines.
Fetched fetch_logged() {
    testing::internal::CaptureStderr();
    Fetched fetched{fetch_headlines(), {}};
    fetched.log = testing::internal::GetCapturedStderr();
    return fetched;
}

TEST(Headlines, FirstFeedWithItemsGivesAtMostThree) {
    FakeCurl curl;
    const std::string feed = service_fixture("vnexpress_latest.rss");
    // The answer is served as raw gzip bytes and the items still come out; the logged length is
    // that of the compressed bytes, not of the feed text.
    curl.respond(VNEXPRESS, gzip_bytes(feed));
    const Fetched fetched = fetch_logged();
    EXPECT_EQ(curl.calls(), Calls{feed_call(VNEXPRESS)});
    EXPECT_EQ(fetched.items,
              (std::vector<NewsItem>{
                  {"Giá vàng miếng SJC tăng & vượt 85 triệu đồng", "Cập nhật 14:05 • VnExpress",
                   "https://vnexpress.net/gia-vang-mieng-sjc-tang-4826112.html"},
                  {"Hà Nội rét đậm, nhiệt độ xuống 12 độ C", "Tin mới • VnExpress",
                   "https://vnexpress.net/ha-noi-ret-dam-4826100.html?utm_source=rss&utm_medium=feed"},
                  {"Đội tuyển Việt Nam thắng Lào 4-1", "Tin nóng • VnExpress",
                   "https://vnexpress.net/doi-tuyen-viet-nam-thang-lao-4826090.html"},
              }));
    const std::string compressed_size = std::to_string(gzip_bytes(feed).size());
    EXPECT_EQ(fetched.log, "[News] Fetching RSS feed: " + VNEXPRESS + "\n[News] Curl status: exit status: 0, len: " +
                               compressed_size + "\n[News] Parsed 3 items from VnExpress\n");
}

TEST(Headlines, SecondFeedWhenTheFirstFailsOrHasNothing) {
    struct Case {
        const char* name;
        std::string first_answer;
        int first_exit;
        std::string first_log;
    };
    // A non-zero exit skips parsing even when the body is readable, and a blank CDATA title leaves
    // no item; either way the second feed is asked. The lengths are the answers' byte counts: 62
    // for the first answer, and 74 for the second, where a 13-character CDATA title replaces the
    // 1-character "A".
    const Case cases[] = {
        {"time-out", "<rss><item><title>A</title><link>https://a</link></item></rss>", 28,
         "[News] Curl status: exit status: 28, len: 62\n"},
        {"no usable item", "<rss><item><title><![CDATA[ ]]></title><link>https://a</link></item></rss>", 0,
         "[News] Curl status: exit status: 0, len: 74\n[News] Parsed 0 items from VnExpress\n"},
    };
    for (const auto& c : cases) {
        FakeCurl curl;
        curl.respond(VNEXPRESS, c.first_answer, c.first_exit);
        const std::string second = service_fixture("tuoitre_latest.rss");
        curl.respond(TUOITRE, second);
        const Fetched fetched = fetch_logged();
        EXPECT_EQ(curl.calls(), (Calls{feed_call(VNEXPRESS), feed_call(TUOITRE)})) << c.name;
        EXPECT_EQ(fetched.items, (std::vector<NewsItem>{{"Khai mạc Lễ hội Áo dài TP.HCM 2024", "Cập nhật 15:05 • Tuổi Trẻ",
                                                         "https://tuoitre.vn/khai-mac-le-hoi-ao-dai-2024121015012345.htm"}}))
            << c.name;
        EXPECT_EQ(fetched.log, "[News] Fetching RSS feed: " + VNEXPRESS + "\n" + c.first_log +
                                   "[News] Fetching RSS feed: " + TUOITRE + "\n[News] Curl status: exit status: 0, len: " +
                                   std::to_string(second.size()) + "\n[News] Parsed 1 items from Tuổi Trẻ\n")
            << c.name;
    }
}

TEST(Headlines, NothingFromEitherFeed) {
    FakeCurl curl;  // every address fails as "could not resolve host"
    EXPECT_TRUE(fetch_logged().items.empty());
    EXPECT_EQ(curl.calls(), (Calls{feed_call(VNEXPRESS), feed_call(TUOITRE)}));

    // When curl itself cannot run, each feed logs the OS error in place of a status line and
    // nothing is parsed.
    curl.make_missing();
    const Fetched fetched = fetch_logged();
    EXPECT_TRUE(fetched.items.empty());
    const std::string error = "[News] Curl execution error: No such file or directory (os error 2)\n";
    EXPECT_EQ(fetched.log, "[News] Fetching RSS feed: " + VNEXPRESS + "\n" + error + "[News] Fetching RSS feed: " +
                               TUOITRE + "\n" + error);
}

TEST(Headlines, ItemRules) {
    const std::string items =
        "<item><title lang=\"vi\">Attribute title</title><link>https://a</link></item>"
        "<item><title>No link</title></item>"
        "<item><title>  Spaced &amp;\n cleaned  </title><link> <![CDATA[ https://b ]]> </link></item>"
        "<item><title><![CDATA[]]></title><link>https://c</link></item>"
        "<item><title>Blank link</title><link>  </link></item>"
        "<item><title>D</title><link>https://d?x=1&amp;y=2</link><pubDate>Tue, 10 Dec 2024 23:59:59 +0700</pubDate></item>"
        "<item><title>E</title><link>https://e</link></item>"
        "<item><title>F</title><link>https://f</link></item>";
    // Kept are the spaced title (trimmed, squeezed and unescaped, with its CDATA link unwrapped);
    // D, whose "&amp;" is decoded and whose 23:59 is shown as written in its own zone; and E.
    // Dropped are the title tag with attributes, the missing or blank links, the empty title, and
    // F as a fourth item.
    EXPECT_EQ(read_headline_items(items, "Feed"),
              (std::vector<NewsItem>{{"Spaced & cleaned", "Tin mới • Feed", "https://b"},
                                     {"D", "Cập nhật 23:59 • Feed", "https://d?x=1&y=2"},
                                     {"E", "Tin mới • Feed", "https://e"}}));
}

TEST(Headlines, MetaLineFromThePublicationTime) {
    // With no colon, or when the five characters around the first colon run past the end or cut a
    // multi-byte character, the meta says "Tin mới". A colon with fewer than two characters before
    // it gives "Tin nóng". Otherwise those five characters follow "Cập nhật".
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {std::nullopt, "Tin mới • VnExpress"},
        {"", "Tin mới • VnExpress"},
        {"10/12/2024", "Tin mới • VnExpress"},
        {"Tue, 10 Dec 2024 14:05:00 +0700", "Cập nhật 14:05 • VnExpress"},
        {"  2024-12-10T14:05:00+07:00 ", "Cập nhật 14:05 • VnExpress"},
        {":00", "Tin nóng • VnExpress"},
        {"9:30 10/12/2024", "Tin nóng • VnExpress"},
        {"10:3", "Tin mới • VnExpress"},           // the window runs past the end
        {"ab 10:", "Tin mới • VnExpress"},
        {"ab 10:30", "Cập nhật 10:30 • VnExpress"},  // the window ends with the date
        {"giờ ệ:30", "Tin mới • VnExpress"},          // the window starts inside a character
        {"giờ 1:ệ", "Tin mới • VnExpress"},           // the window ends inside a character
    };
    for (const auto& [date, meta] : cases) {
        // value_or labels the case that has no date at all.
        EXPECT_EQ(headline_meta(date, "VnExpress"), meta) << date.value_or("(none)");
    }
}

}  // namespace
