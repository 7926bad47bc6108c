/*
 * Tests the Wikipedia page source end to end. fetch_page and wikipedia_page run curl, faked here
 * by FakeCurl, which answers by URL and records each argument list, against the MediaWiki query
 * API. describe turns the resulting Page blocks into "kind:text" strings for comparison. The
 * Vietnamese edition is asked first and the English one only when it has no article; when neither
 * has one, the error page comes back. wikipedia_page_from_answer is called directly to pin the
 * block limit and the handling of answers of the wrong shape.
 */
#include "web_engine/sources/wikipedia_page.h"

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

// Builds the exact request URL the source must produce, so the test pins it byte for byte.
// encoded_key is already percent-encoded, e.g. "Ph%E1%BB%9F" for "Phở". The query asks for a
// plain-text extract, follows redirects, and requests both a 640 px thumbnail and the original
// image.
std::string api(const std::string& host, const std::string& encoded_key) {
    return "https://" + host +
           "/w/api.php?action=query&prop=extracts|pageimages&explaintext=1&redirects=1"
           "&piprop=thumbnail|original&pithumbsize=640&titles=" +
           encoded_key + "&format=json";
}

// Expected curl argument list: -k, -sL (silent and follow redirects), -m 8 (eight-second limit),
// the browser user agent, then the URL. Order matters because calls() is compared as a whole
// vector.
std::vector<std::string> api_call(const std::string& host, const std::string& encoded_key) {
    return {"-k", "-sL", "-m", "8", "-A", BROWSER_USER_AGENT, api(host, encoded_key)};
}

// Blocks appended after every article: a heading, a Google search link carrying the argument, and
// a fixed forum link.
const std::vector<std::string> CLOSING_HA_NOI = {
    "H:Khám phá & Tìm kiếm liên quan",
    "L:Tìm 'Hà Nội' trên Google Việt Nam -> google:Hà Nội",
    "L:Diễn đàn Tinh Tế Việt Nam -> https://tinhte.vn",
};

TEST(WikipediaPage, ArticleWithPictureAndSectionHeadings) {
    FakeCurl curl;
    // "Hà Nội" with the space turned into "_" and each UTF-8 byte percent-encoded.
    const std::string key = "H%C3%A0_N%E1%BB%99i";
    curl.respond(api("vi.wikipedia.org", key), service_fixture("wikipedia_ha_noi.json"));
    // The "wiki:" prefix routes fetch_page to the Wikipedia source.
    const Page page = fetch_page("wiki:Hà Nội");
    // Exactly one call, because the Vietnamese edition has the article and English is never tried.
    EXPECT_EQ(curl.calls(), Calls{api_call("vi.wikipedia.org", key)});
    EXPECT_EQ(page.title, "Hà Nội");
    // The page URL keeps the key decoded, with "_" in place of the space.
    EXPECT_EQ(page.url, "https://vi.wikipedia.org/wiki/Hà_Nội");
    EXPECT_EQ(page.site, "vi.wikipedia.org");
    // Lines marked with two or three "=" become H blocks, but the "====" line stays a paragraph
    // with its markers. The image comes from the thumbnail.
    std::vector<std::string> want = {
        "T:Hà Nội",
        "M:Nguồn: Wikipedia • Bách khoa toàn thư mở (vi.wikipedia.org)",
        "I:Ảnh minh họa • Hà Nội @ https://upload.wikimedia.org/wikipedia/commons/thumb/2/2b/Hanoi_skyline.jpg/"
        "640px-Hanoi_skyline.jpg",
        "P:Hà Nội là thủ đô của nước Cộng hòa xã hội chủ nghĩa Việt Nam. Hà Nội nằm về phía tây bắc của trung "
        "tâm vùng đồng bằng châu thổ sông Hồng.",
        "P:Với vị trí địa lý thuận lợi, Hà Nội sớm trở thành trung tâm chính trị, kinh tế và văn hóa.",
        "H:Tên gọi",
        "P:Trong lịch sử, Hà Nội có nhiều tên gọi khác nhau như Long Biên, Tống Bình, Đại La, Thăng Long.",
        "H:Lịch sử",
        "H:Thời tiền sử",
        "P:Con người đã cư trú ở khu vực Hà Nội từ hàng vạn năm trước.",
        "P:==== Văn hóa Sơn Vi ====",
        "P:Dấu tích văn hóa Sơn Vi được tìm thấy ở vùng đồi núi phía tây.",
        "H:Xem thêm",
    };
    want.insert(want.end(), CLOSING_HA_NOI.begin(), CLOSING_HA_NOI.end());
    EXPECT_EQ(describe(page.blocks), want);
}

TEST(WikipediaPage, EnglishEditionWhenTheVietnameseHasNoArticle) {
    FakeCurl curl;
    const std::string key = "Ph%E1%BB%9F";
    curl.respond(api("vi.wikipedia.org", key), service_fixture("wikipedia_missing.json"));
    curl.respond(api("en.wikipedia.org", key), service_fixture("wikipedia_pho_en.json"));
    const Page page = wikipedia_page("Phở");
    // Order is pinned: Vietnamese first, English second, both with the same encoded key.
    EXPECT_EQ(curl.calls(), (Calls{api_call("vi.wikipedia.org", key), api_call("en.wikipedia.org", key)}));
    EXPECT_EQ(page.site, "en.wikipedia.org");
    EXPECT_EQ(page.url, "https://en.wikipedia.org/wiki/Phở");
    // Page ids in byte order: "10" has a blank extract, "1000" comes before "9".
    EXPECT_EQ(describe(page.blocks, 0),
              (std::vector<std::string>{
                  "T:Pho",
                  "M:Nguồn: Wikipedia • Bách khoa toàn thư mở (en.wikipedia.org)",
                  "I:Ảnh minh họa • Pho @ https://upload.wikimedia.org/wikipedia/commons/5/53/Pho-Beef-Noodles-2008.jpg",
                  "P:Phở or pho is a Vietnamese soup dish consisting of broth, rice noodles, herbs, and meat.",
                  "H:Etymology",
                  "P:The origin of the word phở is debated.",
                  "H:Khám phá & Tìm kiếm liên quan",
                  "L:Tìm 'Phở' trên Google Việt Nam -> google:Phở",
                  "L:Diễn đàn Tinh Tế Việt Nam -> https://tinhte.vn",
              }));
}

// Runs once with curl answering "missing" for every Wikipedia URL, and once with the fake made
// missing as well.
TEST(WikipediaPage, NoArticleInEitherEditionGivesTheErrorPage) {
    for (const bool missing_curl : {false, true}) {
        FakeCurl curl;
        curl.respond_containing("wikipedia.org", service_fixture("wikipedia_missing.json"));
        if (missing_curl) curl.make_missing();
        // The surrounding spaces are kept in the error page's "via:" URL exactly as given.
        const Page page = wikipedia_page(" Xyzzy_plugh ");
        EXPECT_EQ(page.url, "via:// Xyzzy_plugh ");
        EXPECT_EQ(page.blocks[0].text, "Không thể tải trang");
        // Two calls, one per edition, are checked only when the fake curl is present.
        if (!missing_curl) {
            EXPECT_EQ(curl.calls().size(), 2u);
        }
    }
}

TEST(WikipediaPage, TitleTextKeyAndEncodedKey) {
    struct Case {
        std::string argument, encoded_key, page_url_key;
    };
    // The second case is trimmed and percent-decoded to "Hà Nội", then re-encoded to the same key.
    // "C++" keeps its pluses, encoded as %2B. In "a+b%21", which contains an escape, "+" becomes
    // "_" and "%21" shows as "!" in the page URL.
    const Case cases[] = {
        {"Hà Nội", "H%C3%A0_N%E1%BB%99i", "Hà_Nội"},
        {" H%C3%A0%20N%E1%BB%99i\t", "H%C3%A0_N%E1%BB%99i", "Hà_Nội"},
        {"C++", "C%2B%2B", "C++"},
        {"a+b%21", "a_b%21", "a_b!"},
    };
    for (const auto& c : cases) {
        FakeCurl curl;
        curl.respond_containing("vi.wikipedia.org", service_fixture("wikipedia_ha_noi.json"));
        const Page page = wikipedia_page(c.argument);
        EXPECT_EQ(curl.calls(), Calls{api_call("vi.wikipedia.org", c.encoded_key)}) << c.argument;
        EXPECT_EQ(page.url, "https://vi.wikipedia.org/wiki/" + c.page_url_key);
        // Index size-2 is the Google link, the middle closing block. It carries the raw argument,
        // untrimmed and undecoded.
        EXPECT_EQ(page.blocks[page.blocks.size() - 2].link, "google:" + c.argument);
    }
}

TEST(WikipediaPage, LongExtractStopsAtTheBlockLimit) {
    std::string extract;
    // The C++ "\\n" becomes the JSON escape \n, so the decoded extract holds 300 paragraphs
    // separated by blank lines.
    for (int i = 0; i < 300; ++i) extract += "Dòng " + std::to_string(i) + "\\n\\n";
    const std::string answer = R"({"query":{"pages":{"1":{"title":"Dài","extract":")" + extract +
                               R"(","thumbnail":{"source":"https://img/t.jpg"}}}}})";
    const auto page = wikipedia_page_from_answer(answer, "Dài", "vi.wikipedia.org");
    ASSERT_TRUE(page);
    // 124 = 121 article blocks plus 3 closing. The article blocks are title, source line, image,
    // then "Dòng 0" at index 3 through "Dòng 117" at index 120; the rest of the extract is
    // dropped.
    ASSERT_EQ(page->blocks.size(), 124u);
    EXPECT_EQ(page->blocks[120].text, "Dòng 117");
    EXPECT_EQ(page->blocks[121].text, "Khám phá & Tìm kiếm liên quan");
}

TEST(WikipediaPage, AnswersOfTheWrongShape) {
    struct Case {
        std::string answer;
        std::vector<std::string> first_blocks;  // empty: the answer gives no page
    };
    // A 200,000-byte nested array under an unrelated member. The last case still expects a page,
    // so parsing must survive that depth.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // All of these give no page: a non-object, pages that are empty or an array, a non-string
    // extract, only a string page or a blank extract, or a truncated UTF-8 byte. A non-string
    // title falls back to the key as passed, and a non-string thumbnail falls back to the original
    // image. The heading case pins marker trimming: "== ==" gives "==", the inner "==" of "a == b"
    // survives, and a no-break space trims to an empty heading.
    const Case cases[] = {
        {"", {}},
        {"not json", {}},
        {R"({"query":{"pages":[{"extract":"x"}]}})", {}},
        {R"({"query":{"pages":{}}})", {}},
        {R"({"query":[]})", {}},
        {R"({"query":{"pages":{"1":{"extract":7}}}})", {}},
        {R"({"query":{"pages":{"1":"page","2":{"extract":"  "}}}})", {}},
        {"{\"query\":{\"pages\":{\"1\":{\"extract\":\"\xC3\"}}}}", {}},
        {R"({"query":{"pages":{"1":{"title":5,"extract":"Body","thumbnail":{"source":1},"original":{"source":"https://img/o.jpg"}}}}})",
         {"T:H%C3%A0_N%E1%BB%99i", "M:Nguồn: Wikipedia • Bách khoa toàn thư mở (vi.wikipedia.org)",
          "I:Ảnh minh họa • H%C3%A0_N%E1%BB%99i @ https://img/o.jpg", "P:Body"}},
        {R"({"deep":)" + deep + R"(,"query":{"pages":{"1":{"title":"T","extract":"== ==\n=== x ===\n== a == b ==\n=== \u00a0 ==="}}}})",
         {"T:T", "M:Nguồn: Wikipedia • Bách khoa toàn thư mở (vi.wikipedia.org)", "H:==", "H:x", "H:a == b", "H:"}},
    };
    for (const auto& c : cases) {
        const auto page = wikipedia_page_from_answer(c.answer, "H%C3%A0_N%E1%BB%99i", "vi.wikipedia.org");
        if (c.first_blocks.empty()) {
            // Messages are cut to 80 characters so the deep case does not flood the output.
            EXPECT_FALSE(page) << c.answer.substr(0, 80);
            continue;
        }
        ASSERT_TRUE(page) << c.answer.substr(0, 80);
        EXPECT_EQ(describe(page->blocks),
                  [&] {
                      auto want = c.first_blocks;
                      want.insert(want.end(),
                                  {"H:Khám phá & Tìm kiếm liên quan",
                                   "L:Tìm 'H%C3%A0_N%E1%BB%99i' trên Google Việt Nam -> google:H%C3%A0_N%E1%BB%99i",
                                   "L:Diễn đàn Tinh Tế Việt Nam -> https://tinhte.vn"});
                      return want;
                  }())
            << c.answer.substr(0, 80);
        // The URL is built from the decoded key, not from the answer's title.
        EXPECT_EQ(page->url, "https://vi.wikipedia.org/wiki/Hà_Nội");
    }
}

}  // namespace
