/*
 * Checks the Google search page. It asks three services through curl in a fixed order (Google
 * suggestions, the Google News RSS feed, then the DuckDuckGo Lite form) and merges their answers
 * into a Page's blocks. FakeCurl records each argument list and answers by address, so the tests
 * pin both the exact curl commands and the blocks, which describe renders as "kind:text" lines.
 * When no source gives anything, the page ends with an offer to look the query up on Wikipedia.
 * The parsers read_suggestions, news_date and read_news_results are also tested alone, against
 * real and broken answers.
 */
#include "web_engine/sources/google_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_lines.h"
#include "service_fixtures.h"
#include "support/fake_curl.h"
#include "web_engine/curl_process.h"
#include "web_engine/fetch_page.h"

namespace {

using Calls = std::vector<std::vector<std::string>>;

const std::string SUGGEST = "https://suggestqueries.google.com/complete/search?client=chrome&q=";
const std::string NEWS = "https://news.google.com/rss/search?q=";
const std::string LITE = "https://lite.duckduckgo.com/lite/";

// Its last element is the full address, which is also the key FakeCurl answers by; of the three
// calls, only this one has a 5-second limit.
std::vector<std::string> suggest_call(const std::string& encoded) {
    return {"-k", "-sL", "-m", "5", "-A", BROWSER_USER_AGENT, SUGGEST + encoded + "&hl=vi&gl=vn"};
}
std::vector<std::string> news_call(const std::string& encoded) {
    return {"-k", "-sL", "-m", "6", "-A", BROWSER_USER_AGENT, NEWS + encoded + "&hl=vi&gl=VN&ceid=VN:vi"};
}
// The raw query goes out through --data-urlencode and the address stays fixed, which is why LITE
// alone is the answer key for this call.
std::vector<std::string> lite_call(const std::string& query) {
    return {"-k", "-sL", "-m", "6", "-A", "Mozilla/5.0 (Linux; Android 10; TrimUI)", LITE, "--data-urlencode",
            "q=" + query};
}

TEST(GooglePage, MergesNewsWebResultsAndSuggestionsFromRealAnswers) {
    FakeCurl curl;
    // The request addresses carry the query's UTF-8 bytes percent-encoded, so "phở" becomes
    // "ph%E1%BB%9F".
    curl.respond(suggest_call("ph%E1%BB%9F").back(), service_fixture("google_suggest_pho.json"));
    curl.respond(news_call("ph%E1%BB%9F").back(), service_fixture("google_news_pho.rss"));
    curl.respond(LITE, service_fixture("ddg_lite_pho.html"));

    // The trailing space is trimmed before the query reaches the title, the address and the calls.
    const Page page = fetch_page("google: phở ");
    EXPECT_EQ(curl.calls(), (Calls{suggest_call("ph%E1%BB%9F"), news_call("ph%E1%BB%9F"), lite_call("phở")}));
    EXPECT_EQ(page.title, "Google: phở");
    EXPECT_EQ(page.url, "https://www.google.com.vn/search?q=phở");
    EXPECT_EQ(page.site, "google.com.vn");
    // Each news link is followed by a source line; the third item has no source element, so
    // "Google Tin tức" is named and its ISO date passes unchanged. A suggestion that is an address
    // links to it directly, and the others link to a new "google:" search.
    const std::vector<std::string> want = {
        "T:Google: phở",
        "M:Google Tìm kiếm & Tin tức • Bản địa hóa Việt Nam (hl=vi, gl=vn)",
        "H:Tin tức & Bài viết nổi bật (Google Việt Nam)",
        "L:Phở Hà Nội vào danh sách món ăn ngon nhất thế giới 2024 - VnExpress -> "
        "https://news.google.com/rss/articles/CBMimAFBVV95cUxNd2V4cGFuZC1waG8taGFub2k?oc=5",
        "M:Nguồn: VnExpress • 09 Dec 2024",
        "L:\"Vua phở\" & chuyện giữ nghề 60 năm - Báo Tuổi Trẻ -> "
        "https://news.google.com/rss/articles/CBMifkFVX3lxTE9fdnVhLXBobw?oc=5",
        "M:Nguồn: Báo Tuổi Trẻ • 10 Dec 2019",
        "L:Phở cuốn Ngũ Xã hút khách dịp cuối tuần - Tiền Phong -> "
        "https://news.google.com/rss/articles/CBMiZkFVX3lxTFBwaG9jdW9u?oc=5",
        "M:Nguồn: Google Tin tức • 2024-12-08T03:15:00Z",
        "H:Kết quả Web & Liên kết thông tin",
        "L:→ Phở 24 - Đặt món trực tuyến -> "
        "https://duckduckgo.com/y.js?ad_domain=pho24.vn&ad_provider=bingv7aa&ad_type=txad",
        "P:Giao phở tận nơi trong 30 phút. Ưu đãi 20% cho đơn đầu tiên.",
        "L:→ Phở – Wikipedia tiếng Việt -> https://vi.wikipedia.org/wiki/Ph%E1%BB%9F",
        "P:Phở là một món ăn truyền thống của Việt Nam, có nguồn gốc từ Nam Định & Hà Nội, được xem là một "
        "trong những món ăn tiêu biểu cho ẩm thực Việt Nam.",
        "L:→ Pho - Wikipedia -> https://en.wikipedia.org/wiki/Pho",
        "P:Phở or pho is a Vietnamese soup dish consisting of broth, rice noodles (bánh phở), herbs, and meat – "
        "usually beef (phở bò), sometimes chicken (phở gà). It's a popular food in Vietnam.",
        "L:→ Vietnamese Beef Pho Recipe -> https://www.seriouseats.com/pho-recipe?utm_source=ddg&ref=lite",
        "H:Tìm kiếm liên quan từ Google",
        "L:→ phở bò -> google:phở bò",
        "L:→ phở hà nội -> google:phở hà nội",
        "L:→ phở cuốn (Món ăn) -> google:phở cuốn",
        "L:→ https://vi.wikipedia.org/wiki/Ph%E1%BB%9F (Phở – Wikipedia tiếng Việt) -> "
        "https://vi.wikipedia.org/wiki/Ph%E1%BB%9F",
        "L:→ phở thìn -> google:phở thìn",
    };
    EXPECT_EQ(describe(page.blocks), want);
    for (const Block& block : page.blocks) {
        // Only link blocks carry a link, and none of the three sources produces any image state.
        EXPECT_EQ(block.link.has_value(), block.kind == BlockKind::Link) << block.text;
        EXPECT_FALSE(block.image_url || block.local_path || block.image_loaded || block.image_requested);
    }
}

// The two blocks that end a page without results, linking to a "wiki:" lookup of the query.
std::vector<std::string> wikipedia_offer(const std::string& q) {
    return {"P:Không tìm thấy kết quả trực tiếp cho '" + q + "'. Bạn có thể tra cứu bách khoa toàn thư hoặc thử lại.",
            "L:Tra cứu '" + q + "' trên Wikipedia Tiếng Việt -> wiki:" + q};
}

// The query is text from outside: whatever it starts with, it stays inside the addresses and
// the form field and is never read by curl as an option.
TEST(GooglePage, EverySourceFailingLeavesTheWikipediaOffer) {
    {
        FakeCurl curl;  // nothing answers
        // In the request addresses spaces become '+' and '/', '&' and '#' are percent-encoded,
        // while the form field gets the trimmed text as is.
        const Page page = google_search_page(" -o /tmp/a&b #c ");
        const std::string encoded = "-o+%2Ftmp%2Fa%26b+%23c";
        EXPECT_EQ(curl.calls(), (Calls{suggest_call(encoded), news_call(encoded), lite_call("-o /tmp/a&b #c")}));
        EXPECT_EQ(page.title, "Google: -o /tmp/a&b #c");
        EXPECT_EQ(page.url, "https://www.google.com.vn/search?q=-o+/tmp/a&b+#c");
        // A count of 2 skips the title and meta blocks, as the full listing at the end of this
        // test shows.
        EXPECT_EQ(describe(page.blocks, 2), wikipedia_offer("-o /tmp/a&b #c"));
    }
    FakeCurl curl;
    curl.make_missing();
    EXPECT_EQ(describe(google_search_page("x").blocks, 2), wikipedia_offer("x"));

    // With every input empty, no section header appears and the offer quotes an empty query.
    const Page empty = google_page_from("", {}, {}, {});
    EXPECT_EQ(empty.title, "Google: ");
    EXPECT_EQ(empty.url, "https://www.google.com.vn/search?q=");
    EXPECT_EQ(describe(empty.blocks), (std::vector<std::string>{"T:Google: ",
                                                                "M:Google Tìm kiếm & Tin tức • Bản địa hóa Việt Nam (hl=vi, gl=vn)",
                                                                wikipedia_offer("")[0], wikipedia_offer("")[1]}));
}

TEST(GooglePage, OnlyNonEmptySectionsAppearInTheirOrder) {
    // The candidate equal to the query is dropped, leaving only "x y".
    const auto suggestions = read_suggestions(R"(["x",["x y"]])", "x");
    const std::vector<WebResult> web = {{"W", "https://w", ""}};
    // Sections appear only when they have entries, and web results come before related searches.
    EXPECT_EQ(describe(google_page_from("x", suggestions, {}, {}).blocks, 2),
              (std::vector<std::string>{"H:Tìm kiếm liên quan từ Google", "L:→ x y -> google:x y"}));
    EXPECT_EQ(describe(google_page_from("x", suggestions, {}, web).blocks, 2),
              (std::vector<std::string>{"H:Kết quả Web & Liên kết thông tin", "L:→ W -> https://w",
                                        "H:Tìm kiếm liên quan từ Google", "L:→ x y -> google:x y"}));
}

TEST(GoogleSuggestions, CandidatesDescriptionsAndBadAnswers) {
    struct Case {
        std::string answer;
        std::vector<std::string> want;  // "text -> link"
    };
    // 200,000 bytes of nesting: on its own it yields nothing, and placed after the candidate list
    // it leaves those candidates intact.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // In order: the query itself is dropped and at most five candidates are kept; lowercase
    // http(s) candidates link straight to themselves and take the description at their position;
    // non-string or empty entries are skipped; a third element that is not a list is ignored;
    // escapes, surrogate pairs included, are decoded; a cut or non-array answer, a missing
    // candidate list or a cut UTF-8 character gives nothing; oversized numbers elsewhere are
    // tolerated.
    const Case cases[] = {
        {R"(["q",["q","a","b","c","d","e","f"]])", {"→ a -> google:a", "→ b -> google:b", "→ c -> google:c",
                                                    "→ d -> google:d", "→ e -> google:e"}},
        {R"(["q",["https://x.vn/","http://y.vn","HTTPS://Z.VN"],["d1"]])",
         {"→ https://x.vn/ (d1) -> https://x.vn/", "→ http://y.vn -> http://y.vn", "→ HTTPS://Z.VN -> google:HTTPS://Z.VN"}},
        {R"(["q",["a","b","c","",7,null],[5,"",{"x":1}]])", {"→ a -> google:a", "→ b -> google:b", "→ c -> google:c"}},
        {R"(["q",["a"],"not a list"])", {"→ a -> google:a"}},
        {R"(["q",["a\u0020b\ud83d\ude00"],["\u00e1"]])", {"→ a b😀 (á) -> google:a b😀"}},
        {R"(["q",{"a":1}])", {}},
        {R"(["q"])", {}},
        {R"({"1":["a"]})", {}},
        {"[\"q\",[\"a\"]", {}},
        {"", {}},
        {"<html>blocked</html>", {}},
        {"[\"q\",[\"\xE0\xA0\"]]", {}},  // cut multi-byte character: not repaired, refused
        {"[\"q\",[\"a\"],[],[],{\"n\":1e999}]", {"→ a -> google:a"}},  // beyond the double range: read as 0
        {"[\"q\",[\"a\"],[],[],{\"n\":123456789012345678901234567890}]", {"→ a -> google:a"}},
        {deep, {}},
        {"[\"q\",[\"a\"]," + deep + "]", {"→ a -> google:a"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (const auto& s : read_suggestions(c.answer, "q")) got.push_back(s.text + " -> " + s.link);
        EXPECT_EQ(got, c.want) << c.answer.substr(0, 80);
    }
}

// A "Day, rest" date keeps up to three words after the comma, with runs of spaces squeezed to one;
// a date without a comma followed by a space is shown unchanged.
TEST(GoogleNews, DatesShowTheStorysOwnDay) {
    const std::pair<std::string, std::string> cases[] = {
        {"Mon, 09 Dec 2024 07:00:00 GMT", "09 Dec 2024"},
        {"Tue, 10 Dec 2019 07:00:00 GMT", "10 Dec 2019"},
        {"Thu, 1 Jan 2099 00:00:00 +0000", "1 Jan 2099"},
        {"Mon,  09  Dec", "09 Dec"},
        {"Mon, ", ""},
        {"2024-12-08T03:15:00Z", "2024-12-08T03:15:00Z"},
        {"Mon,09 Dec 2024", "Mon,09 Dec 2024"},
        {"", ""},
    };
    for (const auto& [published, shown] : cases) EXPECT_EQ(news_date(published), shown) << published;
}

// Items need both a link and a closing tag, and reading stops at twelve, so the linkless item, T12
// to T14 and the cut item all fall away.
TEST(GoogleNews, ItemsNeedTitleAndLinkAndStopAtTwelve) {
    std::string feed = "<rss><channel>";
    feed += "<item><title>No link</title></item>";
    feed += "<item><title>Empty source</title><link>https://a/0</link><source url=\"x\"></source></item>";
    for (int i = 1; i <= 14; ++i) {
        feed += "<item><title>T" + std::to_string(i) + "</title><link>https://a/" + std::to_string(i) + "</link></item>";
    }
    feed += "<item><title>cut";
    const auto news = read_news_results(feed);
    ASSERT_EQ(news.size(), 12u);
    // An empty source element gives an empty source, while a missing one gives "Google Tin tức".
    EXPECT_EQ(news[0], (NewsResult{"Empty source", "https://a/0", "", ""}));
    EXPECT_EQ(news[1], (NewsResult{"T1", "https://a/1", "Google Tin tức", ""}));
    EXPECT_EQ(news[11].title, "T11");
    EXPECT_TRUE(read_news_results("<rss><item><title>a</title><link>b</link>").empty());

    // A source element present but empty shows the bare "Nguồn: " line.
    const Page page = google_page_from("q", {}, {news[0]}, {});
    // Block 4 is the source line that follows the title, meta, header and link blocks.
    EXPECT_EQ(page.blocks.at(4).text, "Nguồn: ");
}

}  // namespace
