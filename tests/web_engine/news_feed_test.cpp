/*
 * Tests reading RSS, RSS 1.0 (RDF) and Atom feeds into pages. fetch_page is called with a FakeCurl
 * object that is given an answer for an address and whose calls() list is checked. is_news_feed
 * decides by the root element alone. news_feed_page builds a title, a meta line and, for each
 * story, a link or heading, a summary and a dated source line. It caps how many stories and how
 * much text are kept, and stays fast on malformed input.
 */
#include "web_engine/sources/news_feed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "block_lines.h"
#include "gzip_bytes.h"
#include "page_call.h"
#include "service_fixtures.h"
#include "support/fake_curl.h"
#include "support/processor_time.h"
#include "web_engine/fetch_page.h"

namespace {

using Lines = std::vector<std::string>;

// Opens a feed by its address, as a link or a typed address would, and checks it was asked for
// once.
Page opened(const std::string& address, const std::string& answer) {
    FakeCurl curl;
    curl.respond(address, answer);
    Page page = fetch_page(address);
    // calls() must hold exactly one request, the one page_call builds for this address, so opening
    // a feed makes no second request.
    EXPECT_EQ(curl.calls(), std::vector<std::vector<std::string>>{page_call(address)});
    return page;
}

// A Vietnamese newspaper's feed, sent compressed: every story a link with its own title to its
// own address, in order, whatever its description holds.
TEST(NewsFeed, RssOfANewspaperOpenedByItsAddress) {
    const std::string address = "https://thanhnien.vn/rss/thoi-su.rss";
    // The answer is gzip-compressed, so the expected title and stories can come out only if the
    // fetch unpacks it before the feed is recognised.
    const Page page = opened(address, gzip_bytes(service_fixture("news_feed_thanhnien.rss")));
    EXPECT_EQ(page.title, "Thời sự - Thanh Niên");
    EXPECT_EQ(page.url, address);
    EXPECT_EQ(page.site, "thanhnien.vn");
    // A story gives a numbered L: line, or an H: heading when it has no link. Its description
    // follows as P: when present. When the story is dated, an M: line follows with the site and
    // the date exactly as the feed wrote it, in either date format.
    EXPECT_EQ(describe(page.blocks),
              (Lines{
                  "T:Thời sự - Thanh Niên",
                  "M:Nguồn cấp tin tức • thanhnien.vn",
                  "L:1. Giá vàng hôm nay 10.12.2024: Vàng miếng SJC tăng mạnh -> "
                  "https://thanhnien.vn/gia-vang-hom-nay-10122024-185241210061504123.htm",
                  "P:Giá vàng miếng SJC sáng nay tăng 500.000 đồng mỗi lượng.",
                  "M:Nguồn: thanhnien.vn • Tue, 10 Dec 2024 06:15:04 +0700",
                  "L:2. Hà Nội & TP.HCM rét đậm, nhiệt độ xuống 12°C -> "
                  "https://thanhnien.vn/ha-noi-ret-dam-185241210054000456.htm?utm_source=rss&utm_medium=feed",
                  "P:Không khí lạnh tăng cường mạnh vào đêm nay.",
                  "M:Nguồn: thanhnien.vn • 2024-12-10T05:40:00+07:00",
                  "H:3. Bản tin trực tiếp không có liên kết",
                  "P:Cập nhật liên tục trong ngày.",
                  "L:4. Đội tuyển Việt Nam thắng Lào 4-1 -> "
                  "https://thanhnien.vn/doi-tuyen-viet-nam-thang-lao-185241209213000789.htm",
                  "M:Nguồn: thanhnien.vn • Mon, 09 Dec 2024 21:30:00 +0700",
              }));
}

TEST(NewsFeed, RssOneAndAtomOpenedByTheirAddresses) {
    const Page rdf = opened("https://www.example.vn/rss", service_fixture("news_feed_rdf.rdf"));
    EXPECT_EQ(describe(rdf.blocks), (Lines{
                                        "T:Example & Co: Công nghệ",
                                        "M:Nguồn cấp tin tức • www.example.vn",
                                        "L:1. Chip mới ra mắt -> https://www.example.vn/a?id=1&src=rss",
                                        "P:Mô tả chip mới.",
                                        "M:Nguồn: www.example.vn • 2024-12-10T08:00:00+07:00",
                                        "L:2. Điện thoại gập giá rẻ -> https://www.example.vn/b",
                                        "M:Nguồn: www.example.vn • 2024-12-09T20:00:00+07:00",
                                    }));

    // Atom: the alternate link (a link without rel is one), else the first; relative ones resolved.
    const Page atom = opened("https://blog.example.vn/feed.atom", service_fixture("news_feed_atom.xml"));
    EXPECT_EQ(atom.title, "Nhật ký lập trình");
    // Story 3 links to another site, yet its source line still names the feed's site. Story 4 has
    // no link, so it becomes a heading but keeps its date line.
    EXPECT_EQ(describe(atom.blocks),
              (Lines{
                  "T:Nhật ký lập trình",
                  "M:Nguồn cấp tin tức • blog.example.vn",
                  "L:1. Viết trình đọc RSS trong C++ -> "
                  "https://blog.example.vn/2024/12/rss-reader?utm_source=atom&utm_medium=feed",
                  "P:Đọc nguồn cấp tin mà không cần trình phân tích.",
                  "M:Nguồn: blog.example.vn • 2024-12-10T08:30:00+07:00",
                  "L:2. Ghi chú về bộ nhớ -> https://blog.example.vn/2024/12/memory-notes",
                  "P:Giữ mọi thứ dưới 128 MB.",
                  "M:Nguồn: blog.example.vn • 2024-12-09T21:00:00+07:00",
                  "L:3. Chỉ có liên kết liên quan -> https://other.example.vn/related",
                  "M:Nguồn: blog.example.vn • 2024-12-08T10:00:00+07:00",
                  "H:4. Bài không có liên kết",
                  "M:Nguồn: blog.example.vn • 2024-12-07T10:00:00+07:00",
              }));
}

// Told by the content, never by the address.
TEST(NewsFeed, ToldByItsRootElement) {
    // A byte order mark, the XML declaration, comments and a doctype may come before the root
    // element, and prefixed names count. An rss element inside HTML does not. A name must match
    // whole, so <feedback> and <rssx> are not feeds, and a cut-off declaration is not one either.
    const std::pair<std::string, bool> cases[] = {
        {"<rss version=\"2.0\"><channel></channel></rss>", true},
        {"\xEF\xBB\xBF\n<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<!DOCTYPE rss>\n<rss>", true},
        {"<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">", true},
        {"<feed xmlns=\"http://www.w3.org/2005/Atom\">", true},
        {"<atom:feed xmlns:atom=\"http://www.w3.org/2005/Atom\">", true},
        {"<!DOCTYPE html><html><body><rss></rss></body></html>", false},
        {"<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\">", false},
        {"<feedback>", false},
        {"<rssx>", false},
        {"{\"rss\": 1}", false},
        {"rss", false},
        {"<?xml version=\"1.0\"", false},
        {"", false},
    };
    for (const auto& [body, feed] : cases) EXPECT_EQ(is_news_feed(body), feed) << body;

    // An HTML page that only talks about feeds stays a page.
    FakeCurl curl;
    curl.respond("https://x.vn/rss.html", "<html><head><title>Đăng ký RSS</title></head><body><p>Hãy dùng "
                                          "<code>&lt;rss&gt;</code> để theo dõi tin mới.</p></body></html>");
    // blocks[1] is the meta line, and this one belongs to an ordinary article page, not to a feed.
    EXPECT_EQ(fetch_page("https://x.vn/rss.html").blocks[1].text, "Bản đọc bài viết • x.vn");
}

// description defaults to empty, which still writes an empty description element.
std::string item(const std::string& title, const std::string& link, const std::string& description = "") {
    return "<item><title>" + title + "</title><link>" + link + "</link><description>" + description +
           "</description></item>";
}

TEST(NewsFeed, BoundedLikeTheOtherFeedPages) {
    // The 400-byte title comes out cut to 300 bytes plus an ellipsis.
    std::string feed = "<rss><channel><title>" + std::string(400, 't') + "</title>";
    feed += item("", "https://x.vn/nothing");  // nothing to show: not counted
    // With no title, the description is used as the link text, so this story has no P: line of its
    // own.
    feed += item("", "https://x.vn/post", "Một bài viết ngắn không có tiêu đề");
    // The 1201-byte description is cut: 600 a, the space and 399 b make 1000 bytes before the
    // ellipsis.
    feed += item("Dài", "https://x.vn/long", std::string(600, 'a') + " " + std::string(600, 'b'));
    for (int i = 4; i <= 40; ++i) feed += item("Tin " + std::to_string(i), "https://x.vn/" + std::to_string(i));
    feed += "</channel></rss>";
    const Page page = news_feed_page(feed, "https://x.vn/rss", "x.vn");
    EXPECT_EQ(page.title, std::string(300, 't') + "…");
    const Lines lines = describe(page.blocks);
    // Two header lines, thirty L: lines and the one P: line of the long story. None of the stories
    // has a date, so there are no M: lines.
    ASSERT_EQ(lines.size(), 2u + 30u + 1u);
    EXPECT_EQ(lines[2], "L:1. Một bài viết ngắn không có tiêu đề -> https://x.vn/post");
    EXPECT_EQ(lines[3], "L:2. Dài -> https://x.vn/long");
    EXPECT_EQ(lines[4], "P:" + std::string(600, 'a') + " " + std::string(399, 'b') + "…");
    // Stories are numbered from the post: post is 1, Dài is 2 and Tin k is k - 1, so the 30th and
    // last kept story is Tin 31.
    EXPECT_EQ(lines.back(), "L:30. Tin 31 -> https://x.vn/31");

    // A feed with no stories gets a single placeholder paragraph after the two header lines.
    const Page empty = news_feed_page("<feed><title>Trống</title></feed>", "https://x.vn/atom", "x.vn");
    EXPECT_EQ(describe(empty.blocks), (Lines{"T:Trống", "M:Nguồn cấp tin tức • x.vn",
                                             "P:Nguồn cấp tin tức này chưa có bài viết nào."}));
}

// Stories cut off by the end of the answer, or full of elements that never close, cost no more
// than a few passes over the answer.
TEST(NewsFeed, MalformedFeedsStayLinear) {
    std::string unclosed = "<rss><channel><title>T</title><item><title>A</title>";
    // A thousand elements that never close, followed by 8 MB of text before the story ends.
    for (int i = 0; i < 1000; ++i) unclosed += "<x" + std::to_string(i) + ">";
    unclosed += std::string(8u << 20, 'z') + "</item></channel></rss>";
    std::string cut = "<rss><channel>";
    // 400,000 stories, none closed by </item>, running to the end of the answer.
    for (int i = 0; i < 400000; ++i) cut += "<item><title>x</title>";
    const std::pair<std::string, std::string> cases[] = {{"unclosed elements", unclosed}, {"cut stories", cut}};
    for (const auto& [name, feed] : cases) {
        const auto start = thread_processor_time();
        const Page page = news_feed_page(feed, "https://x.vn/rss", "x.vn");
        // Processor time, not wall time, is bounded at one second for each shape.
        EXPECT_LT(thread_processor_time() - start, std::chrono::seconds(1)) << name;
        // At most the two header lines plus three blocks each for 30 stories.
        EXPECT_LE(page.blocks.size(), 2u + 30u * 3u) << name;
    }
}

}  // namespace
