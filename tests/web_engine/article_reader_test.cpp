/*
 * Feeds whole HTML strings to article_reader with a fixed site and address, and checks the blocks
 * it returns. describe turns those blocks into "kind:text" lines so they can be compared with
 * expected lists. The tests expect every result to start with a title block and a source-line
 * block, so content_of drops those two and most tables check only the content that follows. Case
 * tables, each run under SCOPED_TRACE, cover how the title is picked, the header blocks built from
 * metadata, and the scanner's rules for paragraphs, headings, bullets, links and pictures. They
 * also cover how a content window is chosen, the byte and block limits, and malformed input.
 */
#include <gtest/gtest.h>

#include "web_engine/block_lines.h"

#include <string>
#include <vector>

#include "web_engine/readers/article_reader.h"
#include "base/utf8.h"

namespace {

constexpr const char* SITE = "news.example";
constexpr const char* URL = "https://news.example/story";

// Picture captions ("Ảnh bài viết • Page title") and the case that drops a heading equal to the
// title depend on this title.
constexpr const char* TITLE_META = R"(<meta property="og:title" content="Page title">)";

// Content blocks of a page (its title and source line come first). The title comes from a meta
// tag: text of a title element would join the first block of a page that is scanned whole.
std::vector<std::string> content_of(const std::string& body, const std::string& head = TITLE_META) {
    // A head passed by the caller replaces TITLE_META instead of adding to it, so such pages carry
    // no og:title unless the caller includes one.
    const ArticleContent article = article_reader("<html><head>" + head + "</head><body>" + body + "</body></html>", SITE, URL);
    return describe(article.blocks, 2);
}

using Lines = std::vector<std::string>;

// n words "aa" separated by single spaces: 3n - 1 bytes.
std::string words_of(int n) {
    std::string words;
    // The first word has no leading space, so n = 3 gives "aa aa aa" (8 bytes). n = 24 gives 71
    // bytes and n = 23 gives 68, which sit on the two sides of the 70-byte div limit tested in
    // ScannerRules.
    for (int i = 0; i < n; ++i) words += i == 0 ? "aa" : " aa";
    return words;
}

// The same words, each after a line break, so the spaces come from the tags.
std::string tagged_words_of(int n) {
    std::string words;
    // ScannerRules expects the cleaned text of tagged_words_of(24) to equal words_of(24). The
    // leading break must therefore add no space before the first word.
    for (int i = 0; i < n; ++i) words += "<br>aa";
    return words;
}

// The cases give the order of title sources: og:title, then a non-empty h1 (tag case ignored,
// entities decoded), then a title element written without attributes. A trailing site name after "
// - " or " | " is cut off. With none of these, including an h1 that is never closed, the title is
// "Bản đọc: " plus SITE.
TEST(ArticleReader, TitleSources) {
    struct Case {
        const char* html;
        const char* title;
    };
    const Case cases[] = {
        {R"(<meta property="og:title" content="Meta title - news.example"><h1>Heading</h1><title>Tag</title>)", "Meta title"},
        {R"(<H1 class="x">Heading &amp; more</H1><title>Tag</title>)", "Heading & more"},
        {R"(<h1></h1><TITLE>Tag title | VnExpress</TITLE>)", "Tag title"},
        {R"(<title lang="vi">Not found with attributes</title>)", "Bản đọc: news.example"},
        {R"(<h1>never closed)", "Bản đọc: news.example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        ArticleContent article = article_reader(c.html, SITE, URL);
        EXPECT_EQ(article.title, c.title);
        ASSERT_GE(article.blocks.size(), 2u);
        // Only the title and source-line blocks are kept, so describe checks that the title
        // block's text matches article.title.
        article.blocks.resize(2);
        EXPECT_EQ(describe(article.blocks), (Lines{std::string("T:") + c.title, "M:Bản đọc bài viết • news.example"}));
    }
}

// The head is passed without html or body tags. og:image is resolved against URL into a lead
// picture captioned "Ảnh tiêu điểm • " plus the title. The description is trimmed of its outer
// spaces and becomes a paragraph after that picture.
TEST(ArticleReader, HeaderBlocksFromMetadata) {
    const std::string head = R"(<meta property="og:title" content="Storm reaches the coast">
        <meta property="og:image" content="/img/lead.jpg">
        <meta name="description" content="  A description that is long enough to show.  ">)";
    const ArticleContent article = article_reader(head, SITE, URL);
    EXPECT_EQ(describe(article.blocks), (Lines{"T:Storm reaches the coast", "M:Bản đọc bài viết • news.example",
                                               "I:Ảnh tiêu điểm • Storm reaches the coast @ https://news.example/img/lead.jpg",
                                               "P:A description that is long enough to show."}));
}

// A 25-byte description is hidden and a 26-byte one is shown, so it must be longer than 25 bytes.
// The cases also show that a description opening with "đọc báo", in lower or upper case, is
// hidden, while one that only has those words later is shown.
TEST(ArticleReader, DescriptionShownOnlyWhenLongAndNotASiteSlogan) {
    struct Case {
        const char* description;
        bool shown;
    };
    const Case cases[] = {
        {"Exactly twenty-five bytes", false},
        {"Exactly twenty-six bytes!!", true},
        {"ĐỌC BÁO trực tuyến, tin tức mới nhất trong ngày", false},
        {"Đọc báo trực tuyến, tin tức mới nhất trong ngày", false},
        {"Tin đọc báo trực tuyến, tin tức mới nhất", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        const auto blocks = content_of("", std::string(R"(<meta name="description" content=")") + c.description + "\">");
        // The body is empty, so the only possible content block is the description itself.
        EXPECT_EQ(blocks.size(), c.shown ? 1u : 0u);
    }
}

// Length floors shown by the cases: a paragraph needs 13 bytes, a link text 4, a bullet 3, and a
// heading more than the 2 bytes of "ab". Loose text left at the end needs more than the 20 bytes
// of "Twenty bytes exactly". Up to 70 bytes of div text joins the next block, while 71 bytes
// closes the div as a paragraph of its own.
TEST(ArticleReader, ScannerRules) {
    struct Case {
        const char* name;
        std::string body;
        Lines blocks;
    };
    // Tag and attribute names are lowered first, so U+212A, the Kelvin sign, turns "BLOCKQUOTE"
    // into blockquote. Inline tags such as span, em, sup, a, abbr and wbr join words, while br,
    // img, label and h5 put a space between them. A bare '>' in text is dropped and the spaces
    // around it collapse. Fragment and javascript: hrefs, or a missing href, leave the anchor's
    // text as a plain paragraph. Entities are decoded before that check, which is why "&#35;top"
    // counts as a fragment.
    const Case cases[] = {
        {"paragraph lengths", "<p>twelve bytes</p><p>thirteen byte</p>", {"P:thirteen byte"}},
        {"blockquote is a paragraph", "<blockquote>A quoted sentence here</blockquote>", {"P:A quoted sentence here"}},
        {"tag names lower every letter", "<BLOC\u212AQUOTE>Short quote here</BLOC\u212AQUOTE>", {"P:Short quote here"}},
        {"link inside paragraph", R"(<p>Read <a href="/x">this story</a> today</p>)", {"P:Read this story today"}},
        {"text before a link joins it", R"(Tin mới <a href="/b">Bão số 3</a>)", {"L:Tin mới Bão số 3 -> https://news.example/b"}},
        {"link text rejects", R"(<a href="/l">ĐĂNG NHẬP ngay</a><a href="/m">Xem thêm tin</a><a href="/c">Cookie settings</a>)", {}},
        {"short link text", R"(<a href="/s">abc</a><a href="/t">abcd</a>)", {"L:abcd -> https://news.example/t"}},
        {"ignored hrefs keep the text", R"(<a href="#top">Top of page</a> <a href='javascript:void(0)'>Share this</a> <a>Plain</a>)",
         {"P:Top of page Share this Plain"}},
        {"unquoted href", R"(<a href=/u class=x>Unquoted link</a>)", {"L:Unquoted link -> https://news.example/u"}},
        {"attribute names in capitals", R"(<A HREF="/u">Capital link</A>)", {"L:Capital link -> https://news.example/u"}},
        {"link means what the page wrote", R"(<a href="/item?id=1&amp;goto=news&#38;p=2">Discussion link</a>)",
         {"L:Discussion link -> https://news.example/item?id=1&goto=news&p=2"}},
        {"encoded fragment is a fragment", R"(<a href="&#35;top">Back to the top of it</a>)",
         {"P:Back to the top of it"}},
        {"heading equal to title", "<h2>Page title</h2><h3>Other heading</h3><h4>ab</h4>", {"H:Other heading"}},
        {"h5 joins the next block", "<h5>Small</h5><p>paragraph text here</p>", {"P:Small paragraph text here"}},
        {"bullets", "<ul><li>ab</li><li>abc</li></ul>", {"B:abc"}},
        {"link in list item", R"(<li><a href="/x">Listed link</a></li>)", {"B:Listed link"}},
        {"greater-than in text", "<p>5 > 3 is a true statement</p>", {"P:5 3 is a true statement"}},
        {"skipped elements", "<nav><p>menu text long enough</p></nav><header>Header text that is long</header>"
                             "<FOOTER>x</FOOTER><iframe>y</iframe><noscript>z</noscript><form>f</form><svg>s</svg>"
                             "<p>real paragraph text</p>",
         {"P:real paragraph text"}},
        {"nested skipped elements", "<aside><nav>inner</nav><p>still hidden paragraph</p></aside><p>visible after aside</p>",
         {"P:visible after aside"}},
        {"self-closing svg skips nothing", "<svg /><p>visible paragraph text</p>", {"P:visible paragraph text"}},
        {"stray closing skipped tag", "</nav><p>visible paragraph text</p>", {"P:visible paragraph text"}},
        {"div keeps 70 bytes", "<div>" + std::string(70, 'a') + "</div><p>tail</p>", {"P:" + std::string(70, 'a') + " tail"}},
        {"div closes 71 bytes", "<div>" + std::string(71, 'a') + "</div><p>tail text here</p>",
         {"P:" + std::string(71, 'a'), "P:tail text here"}},
        {"div closes 71 bytes of words", "<div>" + words_of(24) + "</div><p>tail text here</p>",
         {"P:" + words_of(24), "P:tail text here"}},
        {"div closes words split by tags", "<div>" + tagged_words_of(24) + "</div><p>tail text here</p>",
         {"P:" + words_of(24), "P:tail text here"}},
        {"div keeps 68 bytes of words", "<div>" + words_of(23) + "</div><p>tail</p>", {"P:" + words_of(23) + " tail"}},
        {"div inside paragraph", "<p><div>" + std::string(80, 'a') + "</div>end</p>", {"P:" + std::string(80, 'a') + " end"}},
        {"inline tags keep words whole",
         R"(<p><span class="drop">W</span>hale watchers saw a priva<em>t</em>e boat in the 19<sup>th</sup> )"
         R"(century, on <a href="/d">Thursday</a>, near <abbr title="x">HCMC</abbr><wbr>.</p>)",
         {"P:Whale watchers saw a private boat in the 19th century, on Thursday, near HCMC."}},
        {"other tags separate words", "<p>one<br>two<img src=x>three<label>four</label>five<h5>six</h5></p>",
         {"P:one two three four five six"}},
        {"trailing text", "Some text left at the very end", {"P:Some text left at the very end"}},
        {"short trailing text", "Twenty bytes exactly", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(content_of(c.body), c.blocks);
    }
}

// From the cases: data-src wins over src, and a source set gives its first entry once that entry's
// entities are decoded. data: addresses are skipped, and the extension check is case-sensitive. An
// address containing logo or avatar in any letter case gives no picture at all. An alt text of
// more than four bytes becomes the caption. The picture block comes before the paragraph whose
// text surrounds it.
TEST(ArticleReader, PictureRules) {
    struct Case {
        const char* name;
        std::string body;
        Lines blocks;
    };
    // This is the default caption used when there is no alt text or it is too short.
    const std::string caption = "I:Ảnh bài viết • Page title @ ";
    const Case cases[] = {
        {"src", R"(<img src="https://c/a.jpg">)", {caption + "https://c/a.jpg"}},
        {"relative", R"(<img src="/p/a.png">)", {caption + "https://news.example/p/a.png"}},
        {"data-src wins", R"(<img src="https://c/a.jpg" data-src="https://c/b.webp">)", {caption + "https://c/b.webp"}},
        {"source set", R"(<img data-srcset="https://c/a.jpg 1x, https://c/b.jpg 2x">)", {caption + "https://c/a.jpg"}},
        {"inline data skipped", R"(<img src="https://c/real.jpeg" data-src="data:image/png;base64,x.png">)",
         {caption + "https://c/real.jpeg"}},
        // "src=" first matches inside "data-src=", so the later plain src is never read.
        {"src inside data-src", R"(<img data-src="data:image/png;base64,x.png" src="https://c/real.jpeg">)", {}},
        {"extension is case-sensitive", R"(<img src="https://c/x.JPG">)", {}},
        {"logo rejected", R"(<img src="https://c/LOGO-site.png">)", {}},
        {"avatar rejected", R"(<img data-original="https://c/Avatar/u.jpg" src="https://c/ok.jpg">)", {}},
        {"alt caption", R"(<img alt="A &amp; B river" src="https://c/a.jpg">)", {"I:A & B river @ https://c/a.jpg"}},
        {"short alt", R"(<img alt="Tiny" src="https://c/a.jpg">)", {caption + "https://c/a.jpg"}},
        {"picture keeps the text", R"(<p>Text before <img src="https://c/a.jpg"> and after</p>)",
         {caption + "https://c/a.jpg", "P:Text before and after"}},
        {"closing img", R"(</img src="https://c/a.jpg">)", {}},
        {"attribute names in capitals", R"(<IMG SRC="https://c/a.jpg" ALT="Capital letters">)",
         {"I:Capital letters @ https://c/a.jpg"}},
        {"address means what the page wrote", R"(<img src="https://c/a.jpg?w=680&amp;h=0&amp;s=Zq9">)",
         {caption + "https://c/a.jpg?w=680&h=0&s=Zq9"}},
        {"source set entries decoded first",
         R"(<img data-srcset="/r/a.jpg?w=480&amp;s=1 480w, /r/a.jpg?w=960&amp;s=2 960w">)",
         {caption + "https://news.example/r/a.jpg?w=480&s=1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(content_of(c.body), c.blocks);
    }
}

TEST(ArticleReader, AtMostSixContentPictures) {
    // Eight pictures are offered. The lead picture from og:image plus the first six taken from the
    // text make seven blocks, so the last one is 5.jpg.
    std::string body;
    for (int i = 0; i < 8; ++i) body += "<img src=\"https://c/" + std::to_string(i) + ".jpg\">";
    const auto blocks = content_of(body, std::string(TITLE_META) + R"(<meta property="og:image" content="https://c/lead.jpg">)");
    ASSERT_EQ(blocks.size(), 7u);  // the lead picture and six from the text
    EXPECT_EQ(blocks.back(), "I:Ảnh bài viết • Page title @ https://c/5.jpg");
}

// The cases show that a paragraph and the description are compared on their first thirty letters
// and digits, with case kept and punctuation and spaces skipped. A lower-case 't' is enough to
// keep a paragraph, and a description with no letters or digits never matches.
TEST(ArticleReader, ParagraphRepeatingTheDescriptionIsDropped) {
    struct Case {
        const char* description;
        const char* paragraph;
        bool kept;
    };
    const Case cases[] = {
        // Too short to be shown, still used for the test.
        {"Bão số 3 đổ bộ", "Bão số 3: đổ bộ!", false},
        {"Bão số 3 đổ bộ", "Bão số 3 đổ bộ vào miền Trung", true},
        {"Đọc báo: những dòng mô tả dài của trang tin", "Đọc báo những dòng mô tả dài của trang tin, khác", false},
        // A text longer than the description by more than a fifth is a story of its own: 50 bytes
        // of description, then 60 and 61 bytes of text.
        {"Fifty bytes of description text, written for it..", "Fifty bytes of description text, written for it.. plus ten", false},
        {"Fifty bytes of description text, written for it..", "Fifty bytes of description text, written for it.. plus ten!", true},
        {"Thirty letters and digits come first, then 123 more", "Thirty-letters and digits come first... then others", false},
        {"Thirty letters and digits come first, then 123 more", "thirty letters and digits come first, then 123 more", true},
        {"--- ... ---", "--- ... --- and more text", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paragraph);
        const auto blocks = content_of(std::string("<p>") + c.paragraph + "</p>",
                                       std::string(R"(<meta name="description" content=")") + c.description + "\">");
        // When the description is shown it comes before the paragraph, so only the last block
        // tells whether the paragraph survived.
        const bool kept = !blocks.empty() && blocks.back() == std::string("P:") + c.paragraph;
        EXPECT_EQ(kept, c.kept);
    }
}

// An element of exactly `bytes` bytes, closing tag included, holding one paragraph of 'g'.
std::string element_of(const std::string& name, std::size_t bytes) {
    // The markup "<name><p></p></name>" takes 2 * name.size() + 12 bytes. For "article" that is
    // 26, so 401 bytes leaves 375 'g'. bytes must be at least the markup size.
    const std::size_t markup = 2 * name.size() + 12;
    return "<" + name + "><p>" + std::string(bytes - markup, 'g') + "</p></" + name + ">";
}

// The story opens with the description but is more than a fifth longer, so it is kept. The
// og:description is shown first as its own paragraph.
TEST(ArticleReader, StoryOpeningLikeItsDescriptionIsKept) {
    // A whole story in one paragraph whose opening is also the page's description.
    const std::string description = "Bộ Y tế vừa công bố kết quả khảo sát về tình hình dinh dưỡng của trẻ em";
    const std::string story = description + " trên cả nước. Theo báo cáo, tỷ lệ suy dinh dưỡng thấp còi đã giảm "
                                            "đáng kể trong mười năm qua, nhưng vẫn còn cao ở vùng núi phía Bắc.";
    const auto blocks = content_of(R"(<div class="entry-content"><p>)" + story + "</p></div>",
                                   std::string(TITLE_META) + R"(<meta property="og:description" content=")" + description + "\">");
    EXPECT_EQ(blocks, (Lines{"P:" + description, "P:" + story}));
}

// A table of class and id markers, matched without regard to case, opens a window at the marker's
// tag, and an earlier table entry wins wherever it sits on the page. Without a marker, an article
// or main element is used only if it is longer than 400 bytes counting its tags, and an article
// wins over main. Failing both, the whole page is scanned. Scripts are removed before markers are
// searched, so a marker inside a script string is not found.
TEST(ArticleReader, ContentWindowChoice) {
    // The 400-byte paragraph pushes the element that holds it past the 400-byte limit.
    const std::string filler = "<p>" + std::string(400, 'f') + "</p>";
    const std::string outside = "<p>outside text here</p>";
    struct Case {
        const char* name;
        std::string body;
        Lines blocks;
    };
    const Case cases[] = {
        {"earlier table entry wins",
         R"(<p>before markers text</p><div class="story-body"><p>story body text</p></div><div class="FCK_detail x"><p>detail text here</p></div>)",
         {"P:detail text here"}},
        {"earliest table entry wins over those met before it",
         R"(<div class="story-body"><p>story body text</p></div><div class="fck_detail"><p>detail text here</p></div>)"
         R"(<div data-x="1" class="mw-parser-output"><p>parser output text</p></div>)",
         {"P:parser output text"}},
        {"marker window starts at its tag", R"(<p>before marker text</p><section id="maincontent"><p>main content text</p></section>)",
         {"P:main content text"}},
        {"short article, long main",
         "<p>outside text here</p><article><p>article paragraph</p></article><main><p>main paragraph text</p>" + filler +
             "</main><p>after main text</p>",
         {"P:main paragraph text", "P:" + std::string(400, 'f')}},
        {"long article", "<p>outside text here</p><ARTICLE><p>article paragraph</p>" + filler + "</Article><p>after text here</p>",
         {"P:article paragraph", "P:" + std::string(400, 'f')}},
        {"article of 401 bytes", outside + element_of("article", 401), {"P:" + std::string(375, 'g')}},
        {"article of 400 bytes", outside + element_of("article", 400), {"P:outside text here", "P:" + std::string(374, 'g')}},
        {"main of 401 bytes", outside + element_of("main", 401), {"P:" + std::string(381, 'g')}},
        {"main of 400 bytes", outside + element_of("main", 400), {"P:outside text here", "P:" + std::string(380, 'g')}},
        {"whole page", "<p>first paragraph text</p><article><p>short article</p></article><p>last paragraph text</p>",
         {"P:first paragraph text", "P:short article", "P:last paragraph text"}},
        {"scripts removed first", R"(<script>var s = '<div class="fck_detail">';</script><p>real text outside</p>)",
         {"P:real text outside"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(content_of(c.body), c.blocks);
    }
}

TEST(ArticleReader, MarkerWindowEndsOnACharacterBoundary) {
    // The window holds 120000 bytes from the marker's '<'; the character "ệ" (3 bytes) straddles
    // that limit, so the window must end before it.
    const std::string open = R"(<div class="fck_detail">)";
    std::string body = open + "<p>";
    const std::size_t limit = 120000;
    // After this step the body is 119999 bytes, so the 3-byte 'ệ' covers bytes 119999 to 120001.
    // The expected count of 'a' is the limit minus the open tag, the 3-byte "<p>" and the one byte
    // left for 'ệ'.
    body += std::string(limit - body.size() - 1, 'a');
    body += "ệ</p><p>BEYOND THE WINDOW</p>";
    const auto blocks = content_of(body);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0], "P:" + std::string(limit - open.size() - 4, 'a'));
    // This check shows that no partial byte of 'ệ' was carried into the text.
    EXPECT_TRUE(is_valid_utf8(blocks[0]));
}

TEST(ArticleReader, MarkerWindowHoldsExactly120000Bytes) {
    // Byte 120000 of the window is 'Z', byte 120001 is 'Y'.
    const std::string open = R"(<div class="fck_detail">)";
    std::string body = open + "<p>";
    body += std::string(120000 - body.size() - 1, 'a') + "ZY</p>";
    const auto blocks = content_of(body);
    ASSERT_EQ(blocks.size(), 1u);
    // The window ends after 'Z' with the paragraph never closed, yet the text inside it still
    // becomes a paragraph, and 'Y' is left out.
    EXPECT_EQ(blocks[0], "P:" + std::string(120000 - open.size() - 4, 'a') + "Z");
}

TEST(ArticleReader, BlockLimitEndsTheScanButKeepsLeftoverText) {
    std::string body;
    for (int i = 0; i < 248; ++i) body += "<p>Paragraph number " + std::to_string(i) + "</p>";
    // Block 251 is a picture, which leaves the collected text alone.
    body += R"(Leftover text that is long enough<img src="https://c/p.jpg"><p>Never read paragraph</p>)";
    const ArticleContent article = article_reader(std::string(TITLE_META) + body, SITE, URL);
    // The two header blocks and 248 paragraphs make 250 blocks, and the picture is block 251.
    // After it the scan stops, so the paragraph behind it never appears. The leftover text
    // gathered before the picture still becomes block 252.
    ASSERT_EQ(article.blocks.size(), 252u);
    EXPECT_EQ(describe(article.blocks, 249), (Lines{"P:Paragraph number 247", "I:Ảnh bài viết • Page title @ https://c/p.jpg",
                                                    "P:Leftover text that is long enough"}));

    // Links are only made while the list holds at most 249 blocks.
    std::string links;
    for (int i = 0; i < 260; ++i) links += "<a href=\"/n" + std::to_string(i) + "\">Link number " + std::to_string(i) + "</a>";
    const ArticleContent linked = article_reader(std::string(TITLE_META) + links, SITE, URL);
    // The two header blocks plus 248 links make 250 blocks. No later link is added, so link 247 is
    // the last.
    ASSERT_EQ(linked.blocks.size(), 250u);
    EXPECT_EQ(linked.blocks.back().text, "Link number 247");
}

// The inputs include unterminated tags, CDATA and entities, invalid UTF-8, stray closing tags,
// empty attribute values, and strings of many megabytes. The cases expect every one of them to
// still begin with the title and source-line blocks.
TEST(ArticleReader, MalformedInputNeverFails) {
    const std::string cases[] = {
        "",
        "<",
        "<p>unterminated tag <a href=\"",
        "<p><![CDATA[ never closed",
        "<p>entity at the end &amp",
        "<p>bad \xff\xfe bytes \xe1\xbb text long enough</p>",
        "</p></p></div></a></li></h2></nav></nav>",
        "<div class=\"fck_detail",
        "<img src=\"",
        "<a href=>x</a><img src=>",
        std::string(10 * 1024 * 1024, '<'),
        std::string(1024 * 1024, '>'),
    };
    for (const auto& html : cases) {
        // The trace shows only the first 40 bytes, because some inputs run to megabytes.
        SCOPED_TRACE(html.substr(0, 40));
        const ArticleContent article = article_reader(html, SITE, URL);
        ASSERT_GE(article.blocks.size(), 2u);
        EXPECT_EQ(article.blocks[0].kind, BlockKind::Title);
        EXPECT_EQ(article.blocks[1].kind, BlockKind::Meta);
    }
}

}  // namespace
