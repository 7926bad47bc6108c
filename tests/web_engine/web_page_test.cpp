/*
 * Tests turning a fetched HTML page into a Page of blocks. fetch_html_page runs a faked curl,
 * normalises the address, derives the site and falls back to an error page when nothing readable
 * arrives. json_ld_page is tested directly for its rules on the first JSON-LD script: title, body
 * length, images, character references and limits. has_article_signs and listing_extractor are
 * checked for how article signs decide whether the listing or the article reader is tried first.
 * read_html_page is used to check that each reader resolves the lead image the same way.
 */
#include "web_engine/readers/web_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gzip_bytes.h"
#include "page_call.h"
#include "support/fake_curl.h"
#include "web_engine/readers/article_reader.h"
#include "web_engine/curl_process.h"
#include "web_engine/readers/listing_extractor.h"

namespace {

std::string json_ld_script(const std::string& json) {
    // Only a lower-case type attribute on this exact tag shape marks a JSON-LD script, as the
    // "upper-case type" case shows.
    return "<script type=\"application/ld+json\">" + json + "</script>";
}

// A JSON-LD article body of the given length in bytes.
std::string article_json(const std::string& title_members, std::size_t body_bytes, const std::string& extra = "") {
    // The extra members are added after articleBody's closing quote, so they must start with a
    // comma.
    return "{" + title_members + R"(, "articleBody": ")" + std::string(body_bytes, 'b') + "\"" + extra + "}";
}

// The 400-byte body clears the length threshold. The headline's trailing " - " part is expected to
// be dropped from the title.
const std::string ARTICLE_PAGE =
    "<html><head>" + json_ld_script(article_json(R"("headline": "Bão số 3 - VnExpress")", 400)) +
    "</head></html>";

TEST(FetchHtmlPage, CurlArgumentsAddressAndSite) {
    struct Case {
        std::string url;
        std::string address;
        std::string site;
    };
    const Case cases[] = {
        {"vnexpress.net/thoi-su", "https://vnexpress.net/thoi-su", "vnexpress.net"},
        {"https://dantri.com.vn", "https://dantri.com.vn", "dantri.com.vn"},
        {"http://localhost:8080/p?q=1", "http://localhost:8080/p?q=1", "localhost:8080"},
        {"HTTPS://X.vn/a", "https://HTTPS://X.vn/a", "HTTPS:"},
        {"https://user@h.vn/https://b", "https://user@h.vn/https://b", "user@h.vn"},
    };
    for (const auto& c : cases) {
        FakeCurl curl;
        curl.respond(c.address, ARTICLE_PAGE);
        const Page page = fetch_html_page(c.url);
        // Exactly one curl call, with the arguments page_call builds for the normalised address.
        EXPECT_EQ(curl.calls(), std::vector<std::vector<std::string>>{page_call(c.address)}) << c.url;
        EXPECT_EQ(page.url, c.address);
        EXPECT_EQ(page.site, c.site) << c.url;
        EXPECT_EQ(page.title, "Bão số 3");
    }
}

TEST(FetchHtmlPage, NothingFetchedGivesTheErrorPage) {
    struct Case {
        std::string body;
        int exit_code;
        bool expect_error_page;
    };
    const Case cases[] = {
        {"", 6, true},
        {" \r\n\t\xC2\xA0 ", 0, true},
        {gzip_bytes("  \n "), 0, true},
        {ARTICLE_PAGE, 28, false},  // the exit status is not looked at
        {gzip_bytes(ARTICLE_PAGE), 0, false},
        {gzip_bytes(ARTICLE_PAGE).substr(0, 40), 0, false},  // a cut stream is read raw
    };
    for (const auto& c : cases) {
        FakeCurl curl;
        curl.respond("https://h.vn/a", c.body, c.exit_code);
        const Page page = fetch_html_page("h.vn/a");
        // The body size identifies the failing case, since bodies may be binary.
        EXPECT_EQ(page.url, c.expect_error_page ? "via://h.vn/a" : "https://h.vn/a") << c.body.size();
        if (c.body == ARTICLE_PAGE) {
            EXPECT_EQ(page.title, "Bão số 3");
        }
    }
    FakeCurl curl;
    curl.make_missing();
    // With no curl to run, the error page's title is the address exactly as given.
    const Page page = fetch_html_page("h.vn/a");
    EXPECT_EQ(page.url, "via://h.vn/a");
    EXPECT_EQ(page.title, "h.vn/a");
}

TEST(JsonLdPage, UsesOnlyAFirstScriptWithHeadlineAndLongBody) {
    struct Case {
        std::string name;
        std::string body;
        std::optional<std::string> title;
    };
    const std::string headline = R"("headline": "H")";
    // Only the first ld+json script is read, and it must be an object. A string headline is used,
    // or a string name when no headline exists; a non-string headline is not replaced by name.
    // articleBody must be a string longer than 300 bytes, so 300 fails and 301 passes. Attributes
    // after the type and whitespace around the JSON are allowed.
    const Case cases[] = {
        {"300 bytes", json_ld_script(article_json(headline, 300)), std::nullopt},
        {"301 bytes", json_ld_script(article_json(headline, 301)), "H"},
        {"name only", json_ld_script(article_json(R"("name": "N")", 301)), "N"},
        {"numeric headline", json_ld_script(article_json(R"("headline": 5, "name": "N")", 500)), std::nullopt},
        {"no title", json_ld_script(article_json(R"("author": "A")", 500)), std::nullopt},
        {"body not text", json_ld_script(R"({"headline": "H", "articleBody": 5})"), std::nullopt},
        {"array", json_ld_script("[" + article_json(headline, 500) + "]"), std::nullopt},
        {"second script", json_ld_script("{}") + json_ld_script(article_json(headline, 500)), std::nullopt},
        {"not json", json_ld_script("{headline: H,"), std::nullopt},
        {"unterminated", "<script type=\"application/ld+json\">" + article_json(headline, 500), std::nullopt},
        {"no '>'", "<script type=\"application/ld+json\"", std::nullopt},
        {"upper-case type", "<script type=\"APPLICATION/LD+JSON\">" + article_json(headline, 500) + "</script>",
         std::nullopt},
        {"spaced json", "<script type=\"application/ld+json\" id=x>\n  " + article_json(headline, 500) + "\n</script>",
         "H"},
    };
    for (const auto& c : cases) {
        const auto page = json_ld_page(c.body, "https://h.vn/a", "h.vn");
        EXPECT_EQ(page.has_value(), c.title.has_value()) << c.name;
        if (page && c.title) {
            EXPECT_EQ(page->title, *c.title) << c.name;
        }
    }
}

TEST(JsonLdPage, BuildsTitleMetaImageAndParagraphs) {
    // The escapes \n, \r and \t in the JSON give real line breaks. Lines are trimmed and empty
    // ones dropped, so three paragraphs remain.
    const std::string text = std::string(300, 'x') + "\\n\\n  Đoạn hai \\n\\r\\n\\tĐoạn ba";
    const std::string with_image =
        json_ld_script(R"({"headline": " Tin | Báo Mới ", "image": {"url": "https://img.vn/a.jpg"}, "articleBody": ")" +
                       text + "\"}") +
        R"(<meta property="og:image" content="/lead.jpg">)";
    // The headline " Tin | Báo Mới " becomes "Tin": trimmed and cut before " | ". The blocks are
    // title, meta line, image with a caption built from the title, then one block per paragraph,
    // for 3 + 3 = 6.
    const auto page = json_ld_page(with_image, "https://h.vn/a", "h.vn");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title, "Tin");
    EXPECT_EQ(page->url, "https://h.vn/a");
    EXPECT_EQ(page->site, "h.vn");
    ASSERT_EQ(page->blocks.size(), 6u);
    EXPECT_EQ(page->blocks[0].kind, BlockKind::Title);
    EXPECT_EQ(page->blocks[0].text, "Tin");
    EXPECT_EQ(page->blocks[1].kind, BlockKind::Meta);
    EXPECT_EQ(page->blocks[1].text, "Bài viết • h.vn");
    EXPECT_EQ(page->blocks[2].kind, BlockKind::Image);
    EXPECT_EQ(page->blocks[2].text, "Ảnh tiêu điểm • Tin");
    EXPECT_EQ(page->blocks[2].image_url, "https://img.vn/a.jpg");
    EXPECT_EQ(page->blocks[3].text, std::string(300, 'x'));
    EXPECT_EQ(page->blocks[4].text, "Đoạn hai");
    EXPECT_EQ(page->blocks[5].text, "Đoạn ba");
    EXPECT_EQ(page->blocks[5].kind, BlockKind::Paragraph);

    // Without an "image" member the page's lead image is used, resolved against the address.
    const std::string lead_only =
        json_ld_script(article_json(R"("headline": "&amp;T")", 400)) + R"(<meta property="og:image" content="/lead.jpg">)";
    const auto lead = json_ld_page(lead_only, "https://h.vn/a", "h.vn");
    ASSERT_TRUE(lead);
    EXPECT_EQ(lead->title, "&amp;T");  // the headline is not cleaned
    EXPECT_EQ(lead->blocks[2].image_url, "https://h.vn/lead.jpg");

    // With no image anywhere, no image block is made, so the single paragraph moves up to index 2.
    const auto bare = json_ld_page(json_ld_script(article_json(R"("headline": "T")", 400)), "https://h.vn/a", "h.vn");
    ASSERT_TRUE(bare);
    ASSERT_EQ(bare->blocks.size(), 3u);
    EXPECT_EQ(bare->blocks[2].kind, BlockKind::Paragraph);
}

TEST(JsonLdPage, BodyCharacterReferencesAreDecoded) {
    // As stored by a news site's publishing system: references in the body, no markup.
    const std::string body =
        "Gi\u00e1 v\u00e0ng&nbsp;h\u00f4m nay t\u0103ng&#8230; &ldquo;k\u1ef7 l\u1ee5c&rdquo; 2&times;3&ensp;"
        "&lt;b&gt; &amp;amp; &unknown;\\n&nbsp;&nbsp;\\n" + std::string(300, 'x');
    // Named and numeric references are decoded once, so "&amp;amp;" leaves "&amp;". An unknown
    // name is kept as written, and "&ensp;" becomes U+2002, which is not trimmed.
    const auto page = json_ld_page(json_ld_script(R"({"headline": "T", "articleBody": ")" + body + "\"}"),
                                   "https://h.vn/a", "h.vn");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->blocks.size(), 4u);  // the line of two no-break spaces is empty once decoded
    EXPECT_EQ(page->blocks[2].text, "Giá vàng hôm nay tăng… \"kỷ lục\" 2×3\u2002<b> &amp; &unknown;");
}

TEST(JsonLdPage, EndlessBodyStopsAtTheBlockLimit) {
    std::string lines;
    for (int i = 0; i < 100000; ++i) lines += "line\\n";
    const auto page = json_ld_page(json_ld_script(R"({"headline": "T", "articleBody": ")" + lines + "\"}"),
                                   "https://h.vn/a", "h.vn");
    ASSERT_TRUE(page);
    // 100,000 lines are cut to 251 blocks. With no image these are title, meta and 249 paragraphs,
    // the last of them still "line".
    EXPECT_EQ(page->blocks.size(), 251u);
    EXPECT_EQ(page->blocks.back().text, "line");
}

TEST(JsonLdPage, ImageMemberFirstThenLeadImage) {
    struct Case {
        std::string image_member;
        std::optional<std::string> image_url;
    };
    // A string image is resolved against the page address. In an array the first element is used,
    // and "//cdn/b.jpg" takes the page's https scheme. An object without a usable url, or a
    // number, falls back to the og:image.
    const Case cases[] = {
        {R"(, "image": "rel/a.jpg")", "https://h.vn/rel/a.jpg"},
        {R"(, "image": ["//cdn/b.jpg", "c.jpg"])", "https://cdn/b.jpg"},
        {R"(, "image": {"width": 5})", "https://h.vn/lead.jpg"},
        {R"(, "image": 5)", "https://h.vn/lead.jpg"},
        {"", "https://h.vn/lead.jpg"},
    };
    for (const auto& c : cases) {
        const std::string body = json_ld_script(article_json(R"("headline": "T")", 400, c.image_member)) +
                                 R"(<meta property="og:image" content="/lead.jpg">)";
        const auto page = json_ld_page(body, "https://h.vn/a", "h.vn");
        ASSERT_TRUE(page) << c.image_member;
        ASSERT_GE(page->blocks.size(), 3u);
        EXPECT_EQ(page->blocks[2].kind, BlockKind::Image) << c.image_member;
        EXPECT_EQ(page->blocks[2].image_url, c.image_url) << c.image_member;
    }
}

// Whichever reader makes the page, its lead picture is the address the page meant.
TEST(FetchHtmlPage, EveryReadersLeadPictureMeansWhatThePageWrote) {
    // The og:image content holds "&amp;" and "&#38;", and both must be decoded to "&" before the
    // address is resolved.
    const std::string lead = R"(<meta property="og:image" content="/lead.jpg?w=1200&amp;h=0&#38;s=x9">)";
    std::string links;
    // Five feed items for the Next.js data script; the trailing "{}" closes the array without a
    // dangling comma.
    for (int i = 0; i < 5; ++i) links += R"({"title":"Story number )" + std::to_string(i) + R"(","url":"/s)" + std::to_string(i) + "\"},";
    struct Case {
        const char* title;  // says which reader made the page
        std::string body;
    };
    // The four pages are meant to be read by the JSON-LD, __NEXT_DATA__ feed, reader-view and
    // headline-listing readers, in that order.
    const Case pages[] = {
        {"T", json_ld_script(article_json(R"("headline": "T")", 400)) + lead},
        {"h.vn • Feed", "<script id=\"__NEXT_DATA__\">{\"items\":[" + links + "{}]}</script>" + lead},
        {"Bản đọc: h.vn", "<head>" + lead + "</head><body><article><p>Một đoạn văn đủ dài.</p></article></body>"},
        {"Báo h.vn", "<head>" + lead + "</head><body>"
                     "<article><h3><a href=\"/x\">Headline number one</a></h3></article>"
                     "<article><h3><a href=\"/y\">Headline number two</a></h3></article>"
                     "<article><h3><a href=\"/z\">Headline number three</a></h3></article></body>"},
    };
    for (const auto& [title, body] : pages) {
        const Page page = read_html_page(body, "https://h.vn/a");
        EXPECT_EQ(page.title, title);
        std::optional<std::string> image;
        for (const Block& block : page.blocks) {
            // Only the first block that has an image is compared.
            if (block.image_url && !image) image = block.image_url;
        }
        EXPECT_EQ(image, "https://h.vn/lead.jpg?w=1200&h=0&s=x9") << title;
    }
}

TEST(JsonLdPage, SurvivesHostileScripts) {
    // Inputs are 100,000 levels of nested arrays and of nested objects, an unclosed run of "[" and
    // a string with an invalid UTF-8 byte. None of them may yield a page. The last check uses 10
    // MiB of "<" with no script tag at all.
    const std::string deep_array = std::string(100000, '[') + std::string(100000, ']');
    const std::string deep_object = [] {
        std::string s;
        for (int i = 0; i < 100000; ++i) s += R"({"a":)";
        s += "1";
        s += std::string(100000, '}');
        return s;
    }();
    for (const std::string& json : {deep_array, deep_object, std::string(100000, '['), std::string("\"\xFF\"")}) {
        EXPECT_FALSE(json_ld_page(json_ld_script(json), "https://h.vn", "h.vn"));
    }
    EXPECT_FALSE(json_ld_page(std::string(10 << 20, '<'), "https://h.vn", "h.vn"));
}

TEST(ArticleSigns, MarkersArticleParagraphsAndOgType) {
    struct Case {
        std::string body;
        bool expected;
    };
    // Class and id markers match in any case, and inside a class list. "content-body" is not a
    // marker. Inside an article element, p or pre tags must reach three before its first closing
    // tag; one left open never counts. og:type "article" counts through property or name, in
    // either attribute order.
    const Case cases[] = {
        {R"(<div class="fck_detail">)", true},
        {R"(<DIV CLASS="Story-Body x">)", true},
        {R"(<div id="maincontent">)", true},
        {R"(<div class="content-body">)", false},
        {"<article><p>a<p>b</article>", false},
        {"<article><p>a<p>b<pre>c</pre></article>", true},
        {"<ARTICLE class=x><P>1<P>2<P>3</ARTICLE>", true},
        {"<article><p>a<p>b</article><p>c</article>", false},
        {"<article><p>1<p>2<p>3", false},
        {R"(<meta property="og:type" content="article">)", true},
        {R"(<meta content="article" property="og:type">)", true},
        {R"(<meta name="og:type" content="article">)", true},
        {R"(<meta property="og:type" content="website">)", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(has_article_signs(c.body), c.expected) << c.body;
    // Ten MiB of "<" must neither be taken as a sign nor stall the scan.
    EXPECT_FALSE(has_article_signs(std::string(10 << 20, '<')));
}

std::string listing_page(int entries, const std::string& extra = "") {
    // The extra markup goes at the start of the body, ahead of the entries. Each entry is an h3
    // link to "/tin-N.html" with a summary paragraph.
    std::string html = "<html><head><title>Trang chủ</title></head><body>" + extra;
    for (int i = 1; i <= entries; ++i) {
        html += "<div class=\"item\"><h3><a href=\"/tin-" + std::to_string(i) +
                ".html\">Tiêu đề bài báo số " + std::to_string(i) +
                " về thời sự trong nước hôm nay</a></h3><p>Tóm tắt nội dung bài số " + std::to_string(i) +
                " với đủ chữ để làm đoạn mô tả ngắn.</p></div>";
    }
    return html + "</body></html>";
}

TEST(FetchHtmlPage, ArticleSignsChooseTheExtractorOrder) {
    struct Case {
        std::string name;
        std::string body;
        bool listing_first;
    };
    // Without article signs the listing extractor goes first. A marker or og:type article puts the
    // article reader first. With only two entries the listing is expected to come back empty, so
    // the page falls back to the article reader.
    const Case cases[] = {
        {"listing", listing_page(6), true},
        {"content-body is no sign", listing_page(6, R"(<div class="content-body">)"), true},
        {"article marker", listing_page(6, R"(<div class="article-body">)"), false},
        {"og article", listing_page(6, R"(<meta property="og:type" content="article">)"), false},
        {"two entries", listing_page(2), true},
    };
    const std::string address = "https://bao.vn/";
    for (const auto& c : cases) {
        FakeCurl curl;
        curl.respond(address, c.body);
        const Page page = fetch_html_page("bao.vn/");
        // The same extractors run directly on the body give the expected page, so the test checks
        // only which one was chosen.
        const auto listing = listing_extractor(c.body, "bao.vn", address);
        const ArticleContent expected =
            c.listing_first && listing ? *listing : article_reader(c.body, "bao.vn", address);
        EXPECT_EQ(page.title, expected.title) << c.name;
        EXPECT_EQ(page.url, address);
        EXPECT_EQ(page.site, "bao.vn");
        ASSERT_EQ(page.blocks.size(), expected.blocks.size()) << c.name;
        for (std::size_t i = 0; i < page.blocks.size(); ++i) {
            EXPECT_EQ(page.blocks[i].text, expected.blocks[i].text) << c.name << " " << i;
            EXPECT_EQ(page.blocks[i].link, expected.blocks[i].link) << c.name << " " << i;
        }
        // These two cases differ only in order, so they prove nothing unless a listing exists to
        // choose against.
        if (c.name == "listing" || c.name == "article marker") {
            EXPECT_TRUE(listing.has_value()) << "the case must offer a listing to choose against: " << c.name;
        }
    }
}

}  // namespace
