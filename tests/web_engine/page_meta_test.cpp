#include "web_engine/readers/page_meta.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/processor_time.h"

namespace {

using Keys = std::vector<std::string>;

TEST(MetaContent, FirstUsableTagKeyByKey) {
    struct Case {
        std::string html;
        Keys keys;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {R"(<meta property="og:title" content="Giá vàng &amp; USD">)", {"og:title"}, "Giá vàng & USD"},
        {R"(<META PROPERTY="OG:TITLE" CONTENT='Hoa  Sen'>)", {"og:title"}, "Hoa Sen"},
        // Key order wins over page order.
        {R"(<meta name="twitter:title" content="T"><meta property="og:title" content="O">)",
         {"og:title", "twitter:title"}, "O"},
        // An unquoted, empty or blank value moves on to the next occurrence of the key.
        {R"(<meta property="og:title" content=Bare><meta property="og:title" content="Quoted">)",
         {"og:title"}, "Quoted"},
        {R"(<meta property="og:title" content=""><meta property="og:title" content=" &nbsp; "><meta name="description" content="D">)",
         {"og:title", "description"}, "D"},
        {R"(<meta property="og:title" content= "x">)", {"og:title"}, std::nullopt},
        // Content before the key in the same tag counts; the quote must close inside the tag.
        {R"(<meta content="Before" property="og:title">)", {"og:title"}, "Before"},
        {R"(<meta property="og:title" content="open>close">)", {"og:title"}, std::nullopt},
        {R"(<meta content="Earlier tag"><meta property="og:title">)", {"og:title"}, std::nullopt},
        // The next occurrence is looked for after the tag's '>', so a second key in the same tag
        // is never examined.
        {R"(<meta property="og:title" content=x og:title content="z">)", {"og:title"}, std::nullopt},
        // A key inside body text still yields the tag around it.
        {R"(<p class="x">og:title content="from text"</p>)", {"og:title"}, "from text"},
        // A longer key that begins with the wanted one also matches.
        {R"(<meta property="og:title:alt" content="Alt">)", {"og:title"}, "Alt"},
        // No '>' after the key: that last tag is examined and the search ends for this key.
        {R"({"og:title": 1, content="json"})", {"og:title"}, "json"},
        {R"(<meta property="og:title" content="cut)", {"og:title", "description"}, std::nullopt},
        {"no keys here", {"og:title"}, std::nullopt},
        {"", {"og:title"}, std::nullopt},
        // Markup inside a value ends the tag at its first '>', before the closing quote.
        {R"(<meta name="description" content="<b>Đậm</b> chữ">)", {"description"}, std::nullopt},
        {R"(<meta name="description" content="&lt;b&gt;Đậm  chữ">)", {"description"}, "<b>Đậm chữ"},
    };
    for (const auto& c : cases) EXPECT_EQ(meta_content(c.html, c.keys), c.expected) << c.html;
}

// Each page once took time growing with the square of its length.
TEST(MetaContent, PathologicalPagesStayLinear) {
    std::string tags_without_content = "<";
    std::string keys_without_tags;
    for (int i = 0; i < 200000; ++i) {
        tags_without_content += "og:title>";
        keys_without_tags += "og:title content=x> ";
    }
    const std::pair<std::string, std::string> cases[] = {
        {"tags without content", tags_without_content},
        {"keys without tags", keys_without_tags},
        {"ten megabytes of '<'", std::string(10 << 20, '<')},
    };
    for (const auto& [name, html] : cases) {
        const auto start = thread_processor_time();
        EXPECT_EQ(meta_content(html, {"og:title", "description"}), std::nullopt) << name;
        const auto elapsed = thread_processor_time() - start;
        EXPECT_LT(elapsed, std::chrono::seconds(1)) << name;
    }
}

TEST(FindLeadImage, FirstTagOfEachKey) {
    struct Case {
        std::string html;
        std::optional<std::string> expected;
    };
    const std::string base = "https://site.vn/news/a.html";
    const Case cases[] = {
        {R"(<meta property="og:image" content="/img/a.jpg">)", "https://site.vn/img/a.jpg"},
        {R"(<META PROPERTY="OG:IMAGE" CONTENT="//cdn.vn/A.JPG">)", "https://cdn.vn/A.JPG"},
        {R"(<meta name="twitter:image" content='b.png'>)", "https://site.vn/news/b.png"},
        {R"(<link rel="image_src" content="https://i.vn/c.webp">)", "https://i.vn/c.webp"},
        {R"(<meta content="/p.jpg" property="og:image">)", "https://site.vn/p.jpg"},
        // The address the page means: its character references decoded once.
        {R"(<meta property="og:image" content="https://i.vn/a.jpg?w=1200&amp;h=0&amp;q=100&#38;s=x9">)",
         "https://i.vn/a.jpg?w=1200&h=0&q=100&s=x9"},
        {R"(<meta name="twitter:image" content="/t.jpg?a=1&amp;amp;b=2">)", "https://site.vn/t.jpg?a=1&amp;b=2"},
        // Only the first occurrence of a key is examined; a bad one passes to the next key.
        {R"(<meta property="og:image" content=""><meta property="og:image" content="x.jpg"><meta name="twitter:image" content="https://t/y.jpg">)",
         "https://t/y.jpg"},
        {R"(<meta property="og:image" content=x.jpg><meta name="twitter:image" content="https://t/y.jpg">)",
         "https://t/y.jpg"},
        // A tag ending right after "content=" ends the search.
        {R"(<meta property="og:image" content=><meta name="twitter:image" content="https://t/y.jpg">)",
         std::nullopt},
        // Blanks and control characters at the ends, tabs and line breaks inside, are not part of
        // the address; a blank inside is.
        {R"(<meta property="og:image" content=" a b ">)", "https://site.vn/news/a b"},
        {"<meta property=\"og:image\" content=\"https://i.vn/x-1.jpeg \">", "https://i.vn/x-1.jpeg"},
        {"<meta property=\"og:image\" content=\"\x01\n\t /i/\nx\t.jpg\r\n\">", "https://site.vn/i/x.jpg"},
        {"<meta property=\"og:image\" content=\" \n \"><meta name=\"twitter:image\" content=\"/t.jpg\">",
         "https://site.vn/t.jpg"},
        {"<p>no picture</p>", std::nullopt},
        {"og:image content=\"", std::nullopt},
        // A key is the whole property or name value: longer keys that begin with it are other tags.
        {R"(<meta property="og:image:alt" content="Ảnh minh họa"><meta property="og:image" content="/lead.jpg">)",
         "https://site.vn/lead.jpg"},
        {R"(<meta property="og:image:width" content="1200"><meta property="og:image:secure_url" content="https://s/x.jpg"><meta property="og:image" content="https://s/lead.jpg">)",
         "https://s/lead.jpg"},
        {R"(<meta name="twitter:image:alt" content="alt"><meta name="twitter:image" content="https://t/y.jpg">)",
         "https://t/y.jpg"},
        {R"(<meta property=og:image content="/bare.jpg">)", "https://site.vn/bare.jpg"},
        {R"(<meta property="og:image:alt" content="Ảnh">)", std::nullopt},
        {R"(<p>Chia sẻ og:image</p><meta property="og:image" content="/lead.jpg">)", "https://site.vn/lead.jpg"},
        {R"(<meta data-x="og:image" content="/not.jpg"><meta property="og:image" content="/lead.jpg">)",
         "https://site.vn/lead.jpg"},
    };
    for (const auto& c : cases) EXPECT_EQ(find_lead_image(c.html, base), c.expected) << c.html;
}

TEST(StripTitleSuffix, CutsSiteNamesAfterSeparators) {
    struct Case {
        std::string title, site, expected;
    };
    const Case cases[] = {
        {"Giá vàng hôm nay - VnExpress", "vnexpress.net", "Giá vàng hôm nay"},
        {"Kết quả - Trận 1 | Báo Mới", "x.vn", "Kết quả"},
        {"Tin A | Báo X - Site", "site", "Tin A"},
        {"A - B", "x.vn", "A - B"},
        {"A - B", "", "A"},
        {"A - b.vn", "b.vn", "A"},
        {"A - B.VN", "B.VN", "A - B.VN"},
        {"  Bão số 3 — TUỔI TRẺ ONLINE  ", "x", "Bão số 3"},
        {"Đà Nẵng :: DÂN TRÍ", "x", "Đà Nẵng"},
        {"Một - hai - Yahoo News", "x", "Một - hai"},
        {"x - Bing", "x", "x"},
        {" - Bing", "x", "- Bing"},
        {"Tin tức mới", "x", "Tin tức mới"},
    };
    for (const auto& c : cases) EXPECT_EQ(strip_title_suffix(c.title, c.site), c.expected) << c.title;
}

}  // namespace
