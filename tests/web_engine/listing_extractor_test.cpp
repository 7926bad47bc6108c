/*
 * Tests listing_extractor, which turns a news front page's HTML into a page of numbered headline
 * links with optional pictures and summaries, or gives nothing when it finds fewer than three
 * entries. The helpers build entries around an h4 headline and read the Link blocks back as "text
 * -> address". describe prints blocks as lines with kind prefixes such as T:, M:, L:, I: and P:.
 * The cases cover how the page is cut into segments, how each segment's title, link, summary and
 * picture are chosen, repeated links, the 35-entry cap, the page title and malformed input.
 */
#include <gtest/gtest.h>

#include "web_engine/block_lines.h"

#include <string>
#include <vector>

#include "web_engine/readers/listing_extractor.h"

namespace {

constexpr const char* SITE = "news.example";
constexpr const char* URL = "https://news.example/";

using Lines = std::vector<std::string>;

// An entry element whose headline is read from an h4 (h4 elements never become segments).
std::string entry(const std::string& open, const std::string& close, int n) {
    const std::string id = std::to_string(n);
    // "Headline number N" is well over the 10-byte minimum that a heading title must exceed.
    return open + "<h4><a href=\"/news/" + id + ".html\">Headline number " + id + "</a></h4>" + close;
}

// Builds entries numbered from through from + count - 1, each with its own open and close text.
std::string entries(const std::string& open, const std::string& close, int from, int count) {
    std::string out;
    for (int i = from; i < from + count; ++i) out += entry(open, close, i);
    return out;
}

// Link blocks of a result, empty when there is none.
Lines links_of(const std::string& html) {
    Lines out;
    const auto result = listing_extractor(html, SITE, URL);
    if (!result) return out;
    for (const auto& block : result->blocks) {
        // link is optional; a Link block without one shows an empty address after the arrow.
        if (block.kind == BlockKind::Link) out.push_back(block.text + " -> " + block.link.value_or(""));
    }
    return out;
}

std::string link_line(int number, int id) {
    return std::to_string(number) + ". Headline number " + std::to_string(id) + " -> https://news.example/news/" +
           std::to_string(id) + ".html";
}

TEST(ListingExtractor, NumberedHeadlinePage) {
    std::string html = R"(<html><head><meta property="og:site_name" content="Example News"></head><body>)";
    for (int i = 1; i <= 3; ++i) {
        const std::string id = std::to_string(i);
        html += "<article><h3 class=\"title\"><a class=\"t\" href=\"/news/" + id + ".html\">Headline number " + id +
                "</a></h3><p class=\"sapo\">Summary text of story " + id + "</p><img src=\"/img/" + id +
                ".jpg\"></article>";
    }
    const auto result = listing_extractor(html + "</body></html>", SITE, URL);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->title, "Example News");
    // The meta line counts the entries, 3 here, and ends with the site in parentheses.
    Lines want = {"T:Example News", "M:Trang tin tức • 3 bài viết mới nhất (news.example)"};
    for (int i = 1; i <= 3; ++i) {
        const std::string id = std::to_string(i);
        // Each entry shows its picture first, resolved against URL, then its link, then its
        // summary.
        want.push_back("I:Ảnh • Headline number " + id + " @ https://news.example/img/" + id + ".jpg");
        want.push_back("L:" + link_line(i, i));
        want.push_back("P:Summary text of story " + id);
    }
    EXPECT_EQ(describe(result->blocks), want);

    const std::string two = entries("<article>", "</article>", 1, 2);
    // Two entries are too few, so there is no page at all; three is the smallest listing these
    // tests build.
    EXPECT_FALSE(listing_extractor(two, SITE, URL));
}

TEST(ListingExtractor, SegmentStages) {
    const std::string div_marker = R"(<div class="item-news">)";
    struct Case {
        const char* name;
        std::string html;
        Lines links;
    };
    // Article elements are used alone when there are at least five. With fewer, blocks of the
    // marker classes are added after the article entries, whatever their place on the page, and
    // uppercase tags still match. A marker later in the table is searched only after the blocks of
    // the marker found before it. So item-news blocks placed before a box-category-item block are
    // not found, leaving too few entries. A marker on an element with no closer of its own kind is
    // passed over.
    const Case cases[] = {
        {"five articles, markers unused",
         entries("<article>", "</article>", 1, 5) + entries(div_marker, "</div>", 6, 2),
         {link_line(1, 1), link_line(2, 2), link_line(3, 3), link_line(4, 4), link_line(5, 5)}},
        {"four articles, markers added",
         entries(div_marker, "</div>", 5, 1) + entries("<ARTICLE class=a>", "</ARTICLE>", 1, 4),
         {link_line(1, 1), link_line(2, 2), link_line(3, 3), link_line(4, 4), link_line(5, 5)}},
        {"later marker searched only after the first marker's blocks",
         entries(div_marker, "</div>", 1, 3) + entries(R"(<div class="box-category-item">)", "</div>", 4, 1), {}},
        {"markers in table order along the page",
         entries(R"(<div class="box-category-item">)", "</div>", 1, 1) + entries(div_marker, "</div>", 2, 2) +
             entries(R"(<li class="story">)", "</div>", 4, 1),
         {link_line(1, 1), link_line(2, 2), link_line(3, 3), link_line(4, 4)}},
        {"marker without a closer is passed over",
         R"(<section class="item-news">)" + entries(div_marker, "</div>", 1, 3),
         {link_line(1, 1), link_line(2, 2), link_line(3, 3)}},
        {"no marker uses h2 then h3 elements",
         "<h3><a href=\"/news/9.html\">Headline number 9</a></h3>"
         "<h2><a href=\"/news/1.html\">Headline number 1</a></h2><h2><a href=\"/news/2.html\">Headline number 2</a></h2>"
         "<h3><a href=\"/news/3.html\">Headline number 3</a></h3>",
         {link_line(1, 1), link_line(2, 2), link_line(3, 3)}},
        {"no segments at all", "<p><a href=\"/news/1.html\">Headline number 1</a></p>", {}},
    };
    // Without markers, h2 headings come first and h3 headings are taken only after the last h2,
    // which is why story 9, in an h3 before them, is missing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(links_of(c.html), c.links);
    }
}

TEST(ListingExtractor, MarkerBlockEnds) {
    // A section block runs to its closing tag; any other block ends at the first </div>.
    const std::string inner = "<div><h4><a href=\"/news/N.html\">Headline number N</a></h4></div>"
                              "<p class=\"lead\">Summary outside the inner div</p>";
    auto block = [&](const std::string& open, const std::string& close, int n) {
        std::string text = inner;
        // Every N in the template becomes the number, so each block links to its own story.
        for (std::size_t at; (at = text.find('N')) != std::string::npos;) text.replace(at, 1, std::to_string(n));
        return open + text + close;
    };
    std::string sections, divs;
    for (int i = 1; i <= 3; ++i) {
        sections += block(R"(<section class="item-news">)", "</section>", i);
        divs += block(R"(<div class="item-news">)", "</div>", i);
    }
    const auto with_sections = listing_extractor(sections, SITE, URL);
    ASSERT_TRUE(with_sections);
    // Section blocks take in the paragraph after the inner div, so each entry gets its summary.
    // describe with 2 leaves out the title and meta lines.
    EXPECT_EQ(describe(with_sections->blocks, 2),
              (Lines{"L:" + link_line(1, 1), "P:Summary outside the inner div", "L:" + link_line(2, 2),
                     "P:Summary outside the inner div", "L:" + link_line(3, 3), "P:Summary outside the inner div"}));
    const auto with_divs = listing_extractor(divs, SITE, URL);
    ASSERT_TRUE(with_divs);
    // Div blocks stop at the inner </div>, cutting the paragraph off, so only links remain.
    EXPECT_EQ(describe(with_divs->blocks, 2), (Lines{"L:" + link_line(1, 1), "L:" + link_line(2, 2), "L:" + link_line(3, 3)}));
}

TEST(ListingExtractor, EntryTitlesAndLinks) {
    struct Case {
        const char* name;
        std::string segment;
        std::string link;  // empty: no entry
    };
    // A heading title must exceed 10 bytes, and text that looks like JSON or code is refused. A
    // heading with a fragment href falls back to a plain link in the segment, and a javascript:
    // href gives no entry. A title attribute is preferred only when it is quoted and long enough.
    // Entities in either kind of href are decoded before the address is resolved.
    const Case cases[] = {
        {"heading of 10 bytes", R"(<h3><a href="/a">0123456789</a></h3>)", ""},
        {"heading of 11 bytes", R"(<h3><a href="/a">0123456789A</a></h3>)", "10. 0123456789A -> https://news.example/a"},
        {"script-like heading", R"(<h2><a href="/a">{"json": "caught in a tag"}</a></h2>)", ""},
        {"function heading", R"(<h2><a href="/a">function go { run; }</a></h2>)", ""},
        {"fragment href falls back to a plain link", R"(<h2><a href="#x">A heading that is long</a></h2><a href="/b">Plain link title here</a>)",
         "10. Plain link title here -> https://news.example/b"},
        {"script href", R"(<h2><a href="javascript:void 0">A heading that is long</a></h2>)", ""},
        {"unquoted href", R"(<h3><a href=/c class=x>Unquoted heading link</a></h3>)", "10. Unquoted heading link -> https://news.example/c"},
        {"heading without link, then plain link", R"(<h3>No link in this heading</h3><a href="/d">Plain link title here</a>)",
         "10. Plain link title here -> https://news.example/d"},
        {"title attribute preferred", R"(<a href="/e" title="Title from the attribute"><img src="x.jpg"></a>)",
         "10. Title from the attribute -> https://news.example/e"},
        {"short title attribute", R"(<a href="/f" title="Short">Text of the link itself</a>)",
         "10. Text of the link itself -> https://news.example/f"},
        {"title attribute not quoted", R"(<a href="/g" title=Unquoted-title-value>Text of the link itself</a>)",
         "10. Text of the link itself -> https://news.example/g"},
        {"link without href", R"(<a name="x">Anchor without an address</a>)", ""},
        {"absolute link", R"(<a href="https://other.example/x">Another site headline</a>)", "10. Another site headline -> https://other.example/x"},
        {"heading link means what the page wrote", R"(<h3><a href="/p?id=1&amp;c=2">Heading with a query</a></h3>)",
         "10. Heading with a query -> https://news.example/p?id=1&c=2"},
        {"plain link means what the page wrote", R"(<a href="/p?id=1&#x26;c=3">Plain link with a query</a>)",
         "10. Plain link with a query -> https://news.example/p?id=1&c=3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Nine good entries first, so the tenth segment decides.
        const std::string html = entries("<article>", "</article>", 1, 9) + "<article>" + c.segment + "</article>";
        const Lines links = links_of(html);
        ASSERT_GE(links.size(), 9u);
        if (c.link.empty()) {
            // Exactly nine links means the tenth segment gave no entry, yet the page still came
            // out.
            EXPECT_EQ(links.size(), 9u);
        } else {
            ASSERT_EQ(links.size(), 10u);
            // The tenth entry is always numbered 10, since the nine before it are all kept.
            EXPECT_EQ(links.back(), c.link);
        }
    }
}

TEST(ListingExtractor, SummariesAndImages) {
    struct Case {
        const char* name;
        std::string extra;
        Lines blocks;  // the entry's blocks
    };
    const std::string link = "L:" + link_line(1, 1);
    const std::string image = "I:Ảnh • Headline number 1 @ ";
    // A summary comes from a paragraph with a known class, must be longer than 15 bytes and must
    // differ from the title. A picture skips .svg and data: addresses and takes the next
    // attribute, and it needs a known extension unless the address contains thumb. A source set
    // gives its first address, and entities in the address are decoded.
    const Case cases[] = {
        {"summary by key", R"(<p class="x">Not this paragraph</p><p class="description">The summary paragraph</p>)",
         {link, "P:The summary paragraph"}},
        {"summary too short", R"(<p class="lead">Fifteen bytes!!</p>)", {link}},
        {"summary equal to title", R"(<p class="summary">Headline number 1</p>)", {link}},
        {"later key", R"(<p class="summary">Summary from the last key</p>)", {link, "P:Summary from the last key"}},
        {"svg skipped", R"(<img src="/b.jpg" data-src="/a.png.svg">)", {image + "https://news.example/b.jpg", link}},
        {"thumb accepted", R"(<img src="https://cdn/thumb/123">)", {image + "https://cdn/thumb/123", link}},
        {"inline data skipped", R"(<img data-src="data:image/gif;base64,R0l.png" data-original="/o.webp">)",
         {image + "https://news.example/o.webp", link}},
        {"no known extension", R"(<img src="/picture.gif">)", {link}},
        {"source set", R"(<IMG data-srcset="/s1.jpeg 1x, /s2.jpeg 2x">)", {image + "https://news.example/s1.jpeg", link}},
        {"address means what the page wrote", R"(<img src="https://cdn/t.jpg?w=300&amp;h=200&amp;s=ab">)",
         {image + "https://cdn/t.jpg?w=300&h=200&s=ab", link}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The entry under test comes first, followed by two plain entries so the page reaches
        // three entries.
        std::string html = "<article>" + entry("", "", 1) + c.extra + "</article>" + entries("<article>", "</article>", 2, 2);
        const auto result = listing_extractor(html, SITE, URL);
        ASSERT_TRUE(result);
        Lines got = describe(result->blocks, 2);
        // Only the first entry's blocks are compared. resize cuts got to that length, and pads it
        // with empty strings if fewer came out, which then fails the comparison.
        got.resize(c.blocks.size());
        EXPECT_EQ(got, c.blocks);
    }
}

TEST(ListingExtractor, RepeatedLinksAndThePageItselfAreDropped) {
    const std::string html = "<article><h3><a href=\"https://news.example//\">The front page itself</a></h3></article>" +
                             entries("<article>", "</article>", 1, 2) +
                             "<article><h3><a href=\"/news/1.html/\">Headline one again</a></h3></article>" +
                             entries("<article>", "</article>", 3, 1);
    // The front page's own address with a trailing double slash is dropped as the page itself.
    // /news/1.html/ counts as the same link as /news/1.html, so story 3 becomes entry 3.
    EXPECT_EQ(links_of(html), (Lines{link_line(1, 1), link_line(2, 2), link_line(3, 3)}));
}

TEST(ListingExtractor, AtMost35Entries) {
    const Lines links = links_of(entries("<article>", "</article>", 1, 50));
    // Fifty entries in, 35 out: the first 35 in page order.
    ASSERT_EQ(links.size(), 35u);
    EXPECT_EQ(links.back(), link_line(35, 35));
}

TEST(ListingExtractor, PageTitle) {
    struct Case {
        const char* site;
        std::string head;
        const char* title;
    };
    // Known sites get fixed titles that ignore the page's own meta. og:title loses its " - site"
    // ending, and <title> is matched in any case, trimmed and decoded. A title equal to the site
    // name in any case, or of 3 bytes or fewer, falls back to "Báo " and the site. The part of the
    // site from " | " on is not used.
    const Case cases[] = {
        {"vnexpress.net", R"(<meta property="og:site_name" content="Something else">)", "Báo VnExpress • Tin tức nóng 24h"},
        {"m.dantri.com.vn", "", "Báo Dân Trí • Tin tức & Đời sống"},
        {"news.yahoo.com", "", "Yahoo News • Tin tức quốc tế & thời sự"},
        {"news.example", R"(<meta property="og:title" content="Front page - news.example">)", "Front page"},
        {"news.example", "<TITLE> Morning &amp; evening edition </title>", "Morning & evening edition"},
        {"news.example", "", "Báo news.example"},
        {"news.example", "<title>NEWS.EXAMPLE</title>", "Báo news.example"},
        {"news.example", "<title>Abc</title>", "Báo news.example"},
        {"news.example", "<title>Abcd</title>", "Abcd"},
        {"news.example?s=a | tin tức", "", "Báo news.example?s=a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        const auto result = listing_extractor(c.head + entries("<article>", "</article>", 1, 3), c.site, URL);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->title, c.title);
        // The first block carries the same title, so the heading line and the page title agree.
        EXPECT_EQ(result->blocks[0].text, c.title);
    }
}

TEST(ListingExtractor, LeadPictureNotRepeated) {
    const std::string first = R"(<article><h3><a href="/news/1.html">Headline number 1</a></h3><img src="https://c/1.jpg"></article>)";
    const std::string rest = entries("<article>", "</article>", 2, 2);
    for (const std::string lead : {"https://c/1.jpg", "https://c/other.jpg"}) {
        SCOPED_TRACE(lead);
        const auto result = listing_extractor(R"(<meta property="og:image" content=")" + lead + "\">" + first + rest, SITE, URL);
        ASSERT_TRUE(result);
        // blocks[2] is the first block after the title and meta lines. The og:image lead picture
        // appears there only when it differs from the first entry's picture.
        const bool shown = result->blocks[2].text.starts_with("Ảnh tiêu điểm • ");
        EXPECT_EQ(shown, lead != "https://c/1.jpg");
    }
}

TEST(ListingExtractor, MalformedInputNeverFails) {
    // Each input yields fewer than three entries, so every result must be empty. This includes 10
    // MB of '<', 20,000 marker attributes outside any tag, 20,000 section tags with no closer and
    // invalid UTF-8.
    const std::string cases[] = {
        "",
        "<article",
        "<article><h3><a href=\"",
        "<article><h3><a href=\"/x\">Headline number one</a>",
        "<article><![CDATA[ never closed</article>",
        "<div class=\"item-news\">&amp",
        std::string(10 * 1024 * 1024, '<'),
        []{ std::string s; for (int i = 0; i < 20000; ++i) s += "class=\"item-news\" "; return s; }(),
        []{ std::string s; for (int i = 0; i < 20000; ++i) s += "<section class=\"item "; return s + "</div>"; }(),
        "<article>\xff\xfe<h2><a href=\"/\xe1\xbb\">\xe1\xbb\x87\xe1</a></h2></article>",
    };
    for (const auto& html : cases) {
        // Only the first 40 bytes label a failure, which keeps the trace of the 10 MB case short.
        SCOPED_TRACE(html.substr(0, 40));
        EXPECT_FALSE(listing_extractor(html, SITE, URL));
    }
}

}  // namespace
