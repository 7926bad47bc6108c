// Addresses that pages, feeds and JSON answers write are read as a browser reads them: blanks
// around them, tabs and line breaks inside dropped, commas inside picture addresses kept, script
// calls never followed, feed link text trimmed; blanks inside reach curl escaped.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "page_call.h"
#include "support/fake_curl.h"
#include "support/http_server.h"
#include "web_engine/fetch_page.h"
#include "web_engine/text/text_utils.h"
#include "web_engine/readers/web_page.h"
#include "web_engine/sources/bing_news_page.h"
#include "web_engine/sources/duckduckgo_page.h"
#include "web_engine/sources/google_page.h"
#include "web_engine/sources/hacker_news_page.h"
#include "web_engine/sources/headlines.h"
#include "web_engine/sources/wikipedia_page.h"
#include "web_engine/sources/yahoo_news_page.h"

namespace {

constexpr const char* PAGE = "https://tin.vn/bai/a.html";
// article_page places three copies inside an article element to build an article body.
const std::string PARAGRAPH = "<p>Một đoạn văn của bài báo, đủ dài để được đọc như một đoạn văn thật.</p>";

// Walks the blocks in order, pushing a block's link before its picture. The expected lists below
// depend on this order.
std::vector<std::string> page_addresses(const Page& page) {
    std::vector<std::string> out;
    for (const Block& block : page.blocks) {
        if (block.link) out.push_back(*block.link);
        if (block.image_url) out.push_back(*block.image_url);
    }
    return out;
}

// A listing entry: a heading link and its picture.
std::string listing_entry(const std::string& href, const std::string& picture) {
    // Only the href and the picture markup vary; the heading text is fixed.
    return "<article><h3><a href=\"" + href + "\">Tiêu đề một bài báo trong danh sách</a></h3>" + picture +
           "</article>";
}

// Wraps items in a minimal RSS channel that has a title.
std::string rss(const std::string& items) { return "<rss><channel><title>Tin</title>" + items + "</channel></rss>"; }

// The link text goes in raw, so a case can wrap it in blanks, CDATA, entities or a script call.
std::string rss_item(const std::string& link) { return "<item><title>Tin mới</title><link>" + link + "</link></item>"; }

// Any byte up to 0x20 counts as blank at an end, but inside only a tab, line feed or carriage
// return counts. A plain space inside can be part of an address, as a later test shows, and an
// empty address passes.
bool has_blank_at_an_end_or_break_inside(const std::string& address) {
    if (address.empty()) return false;
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    return blank(address.front()) || blank(address.back()) || address.find_first_of("\t\n\r") != std::string::npos;
}

// Each case runs one reader and lists what it produced. No address may have blanks at its ends or
// breaks inside, and the expected addresses must appear in that order, with other addresses
// allowed between them.
TEST(PageAddresses, BlanksAtTheEndsAndBreaksInsideAreNotPartOfTheAddress) {
    FakeCurl curl;  // no answer reaches a reader through it unless a case asks for one
    curl.respond_containing("bing.com", rss(rss_item("\n  https://www.bing.com/news/apiclick.aspx?url=https%3a%2f%2fx.vn%2f\nbing%0a&amp;c=1 ")));
    struct Case {
        const char* name;
        std::function<std::vector<std::string>()> addresses;
        std::vector<std::string> expected;  // among the addresses, in this order
    };
    const Case cases[] = {
        {"article: lead picture, link and picture",
         [] {
             return page_addresses(read_html_page(
                 "<html><head><meta property=\"og:image\" content=\"https://i.vn/anh-1.jpeg \"></head><body>"
                 "<article>" + PARAGRAPH + PARAGRAPH + PARAGRAPH +
                     "<div><a href=\"\n  https://x.vn/p\t1 \">Đọc tiếp bài viết</a></div>"
                     "<img src=\" /img/b\n.jpg \" alt=\"Ảnh của bài báo\"></article></body></html>",
                 PAGE));
         },
         {"https://i.vn/anh-1.jpeg", "https://x.vn/p1", "https://tin.vn/img/b.jpg"}},
        {"listing: heading links and pictures",
         [] {
             // Relative heading links and data-src or data-srcset pictures resolve against PAGE.
             // In each entry the picture must come before its link, and in the source set the line
             // break ends the first address.
             return page_addresses(read_html_page(
                 "<html><body>" + listing_entry(" /tin/1\n", "<img data-src=\"\t/a/1.jpg \">") +
                     listing_entry("\r\n/tin/2 ", "<img data-srcset=\"/a/2.jpg\n2x, /a/3.jpg 3x\">") +
                     listing_entry("https://x.vn/tin/\n3", "<img src=\" https://i.vn/4.png\">") + "</body></html>",
                 PAGE));
         },
         {"https://tin.vn/a/1.jpg", "https://tin.vn/tin/1", "https://tin.vn/a/2.jpg", "https://tin.vn/tin/2",
          "https://i.vn/4.png", "https://x.vn/tin/3"}},
        {"structured article picture",
         [] {
             // The 400 filler characters give the structured article a body long enough to be read
             // as one.
             return page_addresses(read_html_page(
                 R"(<script type="application/ld+json">{"headline":"Tin","image":[" https://i.vn/ld.jpg\n"],"articleBody":")" +
                     std::string(400, 'x') + R"("}</script>)",
                 PAGE));
         },
         {"https://i.vn/ld.jpg"}},
        {"page data story links",
         [] {
             std::string links;
             for (int i = 1; i <= 5; ++i) {
                 // Inside the raw string "\n" is a backslash and an n, which JSON reads as a line
                 // break ending each url.
                 links += std::string(i > 1 ? "," : "") + R"({"title":"Story number )" + std::to_string(i) +
                          R"(","url":" /s/)" + std::to_string(i) + R"(\n"})";
             }
             return page_addresses(read_html_page(
                 R"(<script id="__NEXT_DATA__" type="application/json">{"items":[)" + links + "]}</script>", PAGE));
         },
         {"https://tin.vn/s/1", "https://tin.vn/s/2", "https://tin.vn/s/3", "https://tin.vn/s/4", "https://tin.vn/s/5"}},
        {"page data thread picture",
         [] {
             // The thread picture's "\t" is likewise a JSON escape, so the decoded link starts
             // with a real tab.
             return page_addresses(read_html_page(
                 R"(<script id="__NEXT_DATA__" type="application/json">{"thread_title":"Chủ đề",)"
                 R"("posts":[{"post_body_plain_text":"Nội dung bài viết đầu tiên của chủ đề này."}],)"
                 R"("thread_image":{"link":"\t/t.jpg "}}</script>)",
                 PAGE));
         },
         {"https://tin.vn/t.jpg"}},
        {"Atom links",
         [] {
             // The second entry's &#9; is a character reference for a tab, so it must be trimmed
             // once the reference is decoded.
             return page_addresses(read_html_page(
                 "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Tin</title>"
                 "<entry><title>A</title><link rel=\"alternate\" href=\" https://x.vn/a\n\"/></entry>"
                 "<entry><title>B</title><link href=\"&#9;/b \"/></entry></feed>",
                 "https://tin.vn/feed.xml"));
         },
         {"https://x.vn/a", "https://tin.vn/b"}},
        {"RSS links",
         [] {
             // &amp; must decode to '&'. CDATA text is trimmed and loses its break, and an item
             // with no link falls back to its guid.
             return page_addresses(read_html_page(
                 rss(rss_item("\n\t\thttps://x.vn/c?d=1&amp;e=2\r\n") + rss_item("<![CDATA[ https://x.vn/\nf ]]>") +
                     "<item><title>G</title><guid> https://x.vn/g\n</guid></item>"),
                 "https://tin.vn/rss"));
         },
         {"https://x.vn/c?d=1&e=2", "https://x.vn/f", "https://x.vn/g"}},
        {"home headlines",
         [] {
             std::vector<std::string> out;
             for (const NewsItem& item : read_headline_items(rss(rss_item("<![CDATA[\n https://x.vn/\th ]]>")), "Tin"))
                 out.push_back(item.link);
             return out;
         },
         {"https://x.vn/h"}},
        {"Bing news links", [] { return page_addresses(bing_news_page("tin tuc")); }, {"https://x.vn/bing"}},
        {"Google news links",
         [] {
             // read_news_results feeds google_page_from directly, so no request is made and the
             // break inside the Google address is dropped.
             return page_addresses(google_page_from(
                 "x", {}, read_news_results(rss(rss_item(" https://news.google.com/rss/\narticles/A\n"))), {}));
         },
         {"https://news.google.com/rss/articles/A"}},
        {"Yahoo news links",
         [] { return page_addresses(yahoo_news_page_from_feed(rss(rss_item("\thttps://news.yahoo.com/\ty.html ")))); },
         {"https://news.yahoo.com/y.html"}},
        {"Hacker News story addresses",
         [] {
             // The second hit's url is only blanks, so its address becomes the discussion page
             // built from objectID 2.
             return page_addresses(*hacker_news_page_from_answer(
                 R"({"hits":[{"title":"A","url":" https://hn.vn/a\t","objectID":"1"},{"title":"B","url":" \n","objectID":"2"}]})"));
         },
         {"https://hn.vn/a", "https://news.ycombinator.com/item?id=2"}},
        {"encyclopedia picture",
         [] {
             return page_addresses(*wikipedia_page_from_answer(
                 R"({"query":{"pages":{"1":{"title":"Hà Nội","extract":"Thủ đô.","thumbnail":{"source":" https://up.vn/x.jpg\n"}}}}})",
                 "Hà Nội", "vi.wikipedia.org"));
         },
         {"https://up.vn/x.jpg"}},
        {"search results and their redirects",
         [] {
             // The lite result's href is protocol-relative, and its uddg parameter carries an
             // encoded trailing space and line break. Both must be gone from the decoded result.
             std::vector<std::string> out;
             for (const WebResult& result : read_lite_results(
                      "<table><tr><td><a rel=\"nofollow\" href=\"\n //duckduckgo.com/l/?uddg=https%3A%2F%2Fx.vn%2Fr%20%0A&amp;rut=1 \" "
                      "class='result-link'>Kết quả</a></td></tr></table>"))
                 out.push_back(result.url);
             // fetch_route must read the same redirect as its argument, trimming an encoded
             // leading space and trailing tab.
             out.push_back(fetch_route("https://duckduckgo.com/l/?uddg=%20https%3A%2F%2Fx.vn%2Fs%09").argument);
             return out;
         },
         {"https://x.vn/r", "https://x.vn/s"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> addresses = c.addresses();
        // next moves on only when an address equals the expected one it is waiting for, so the
        // expected addresses must appear in order.
        std::size_t next = 0;
        for (const std::string& address : addresses) {
            EXPECT_FALSE(has_blank_at_an_end_or_break_inside(address)) << "[" << address << "]";
            if (next < c.expected.size() && address == c.expected[next]) ++next;
        }
        // On a miss, the message names the first expected address not yet found.
        EXPECT_EQ(next, c.expected.size()) << "missing: " << (next < c.expected.size() ? c.expected[next] : "");
    }
}

// An article page (three paragraphs inside an article element) with `extra` after them.
std::string article_page(const std::string& extra, const std::string& head = "") {
    // head goes inside the head element and extra goes after the paragraphs, still inside the
    // article.
    return "<html><head><title>Bài báo</title>" + head + "</head><body><article>" + PARAGRAPH + PARAGRAPH +
           PARAGRAPH + extra + "</article></body></html>";
}

// Unlike page_addresses, this ignores links, so the cases below count pictures only.
std::vector<std::string> image_addresses(const Page& page) {
    std::vector<std::string> out;
    for (const Block& block : page.blocks) {
        if (block.image_url) out.push_back(*block.image_url);
    }
    return out;
}

// Image services write commas inside one address; only a source set is a list.
TEST(PageAddresses, PictureAttributesHoldOneAddressAndSourceSetsGiveTheirFirst) {
    // Every case must yield exactly one picture on an article page and the same one in a listing.
    struct Case {
        const char* name;
        std::string picture;
        std::string expected;
    };
    const std::string toi = "https://static.toiimg.com/thumb/msid-112916719,width-400,resizemode-4/112916719.jpg";
    const std::string cloudinary = "https://res.cloudinary.com/demo/image/upload/w_600,h_400,c_fill/photo.jpg";
    // Commas inside src, data-src and data-original stay part of a single address. A blank inside
    // is kept and only the ends are trimmed. A source set gives only its first candidate, whether
    // or not that candidate has a size, and even when its address holds commas.
    const Case cases[] = {
        {"src with commas", "<img src=\"" + toi + "\">", toi},
        {"data-src with commas", "<img data-src=\"" + cloudinary + "\">", cloudinary},
        {"data-original with commas, relative", R"(<img data-original="/upload/w_600,h_400,c_fill/photo.jpg">)",
         "https://tin.vn/upload/w_600,h_400,c_fill/photo.jpg"},
        {"src with a blank inside", R"(<img src=" /anh/my photo.jpg ">)", "https://tin.vn/anh/my photo.jpg"},
        {"source set with sizes", R"(<img data-srcset="/a.jpg 1x, /b.jpg 2x">)", "https://tin.vn/a.jpg"},
        {"source set without the first size", R"(<img data-srcset="/a.jpg, /b.jpg 2x">)", "https://tin.vn/a.jpg"},
        {"source set whose first address holds commas",
         "<img data-srcset=\"" + toi + " 400w, https://static.toiimg.com/thumb/msid-1,width-800/1.jpg 800w\">", toi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(image_addresses(read_html_page(article_page(c.picture), PAGE)), std::vector<std::string>{c.expected});
        // The listing has three entries, and only the first carries the picture.
        const std::string listing = "<html><body>" + listing_entry("/tin/1", c.picture) + listing_entry("/tin/2", "") +
                                    listing_entry("/tin/3", "") + "</body></html>";
        EXPECT_EQ(image_addresses(read_html_page(listing, PAGE)), std::vector<std::string>{c.expected});
    }
}

// The address a page or a link names may hold a blank; curl refuses one, a browser sends "%20".
// The page keeps the address as it was written.
TEST(PageAddresses, BlanksInsideReachCurlEscapedAndThePageKeepsThem) {
    // Answers are registered only under the %20 forms, and the call list at the end must hold
    // exactly those two escaped calls.
    FakeCurl curl;
    const std::string first = "https://tin.vn/bai viet/a b.html";
    curl.respond("https://tin.vn/bai%20viet/a%20b.html",
                 article_page("<div><a href=\"c d.html\">Đọc bài viết tiếp theo</a></div>"));
    curl.respond("https://tin.vn/bai%20viet/c%20d.html", article_page("", "<meta property=\"og:title\" content=\"Bài sau\">"));
    // fetch_page writes its log to standard error, and the capture spans both fetches.
    testing::internal::CaptureStderr();
    const Page page = fetch_page(first);
    // The page keeps the address with its blanks, and the relative link "c d.html" resolves
    // against it, blanks included.
    EXPECT_EQ(page.url, first);
    EXPECT_EQ(page_addresses(page), std::vector<std::string>{"https://tin.vn/bai viet/c d.html"});
    const Page next = fetch_page("https://tin.vn/bai viet/c d.html");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(next.title, "Bài sau");
    // The log line shows the address as given, not the escaped form sent to curl.
    EXPECT_NE(log.find("[WebEngine] Fetching: " + first + "\n"), std::string::npos) << log;
    EXPECT_EQ(curl.calls(), (std::vector<std::vector<std::string>>{page_call("https://tin.vn/bai%20viet/a%20b.html"),
                                                                   page_call("https://tin.vn/bai%20viet/c%20d.html")}));
}

TEST(PageAddresses, APageWhoseAddressHoldsABlankOpensThroughTheRealCurl) {
    // Files whose names hold blanks are served by a local HTTP server, so the real curl must send
    // the escaped form for each to open.
    TempDir site;
    site.write("bai viet.html", article_page("<div><a href=\"tiep theo.html\">Đọc bài viết tiếp theo</a></div>",
                                             "<meta property=\"og:title\" content=\"Bài đầu\">"));
    site.write("tiep theo.html", article_page("", "<meta property=\"og:title\" content=\"Bài sau\">"));
    LocalHttpServer server(site.path());
    ASSERT_TRUE(server.running());
    const Page page = fetch_page(server.url("/bai viet.html"));
    EXPECT_EQ(page.title, "Bài đầu");
    const std::vector<std::string> links = page_addresses(page);
    // The link resolved on the first page must keep its blank and still open the second page.
    ASSERT_EQ(links, std::vector<std::string>{server.url("/tiep theo.html")});
    EXPECT_EQ(fetch_page(links.front()).title, "Bài sau");
}

// JSON strings cannot hold a raw tab or line break.
std::string json_escaped(const std::string& text) {
    // Only tab and line feed need escaping here, because those are the only control characters the
    // script spellings hold.
    std::string out;
    for (const char c : text) {
        if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

// "javascript:" in any spelling is no link and no picture, wherever an address is read.
TEST(PageAddresses, ScriptCallsAreNeverAddresses) {
    // The spellings mix case, lead with a blank, and hide tabs and line breaks inside the word.
    // Once those are dropped, every spelling still reads as the script scheme.
    const std::string spellings[] = {"javascript:alert(1)", "JavaScript:alert(22)", "JAVASCRIPT:void(0)",
                                     " jaVaScRiPt:alert(1)", "\n java\tscr\nipt:alert(1) "};
    struct Case {
        const char* name;
        std::function<std::vector<std::string>(const std::string& script)> addresses;
        std::vector<std::string> expected;  // all the addresses, in this order
    };
    const std::string og = R"(<meta property="og:image" content="https://i.vn/og.jpg">)";
    // Here the expected list must equal all the addresses exactly. So a script address must be
    // skipped outright, and where the code has one, the next candidate is used instead:
    // twitter:image, og:image, an item's guid, or a Hacker News discussion page.
    const Case cases[] = {
        {"article links",
         [](const std::string& js) {
             return page_addresses(read_html_page(
                 article_page("<div><a href=\"" + js + "\">Một liên kết chạy mã</a></div>"
                              "<div><a href=\"/ok\">Một bài viết khác nữa</a></div>"),
                 PAGE));
         },
         {"https://tin.vn/ok"}},
        {"listing links",
         [](const std::string& js) {
             return page_addresses(read_html_page("<html><body>" + listing_entry(js, "") + listing_entry("/tin/1", "") +
                                                      listing_entry("/tin/2", "") + listing_entry("/tin/3", "") +
                                                      "</body></html>",
                                                  PAGE));
         },
         {"https://tin.vn/tin/1", "https://tin.vn/tin/2", "https://tin.vn/tin/3"}},
        {"pictures",
         [](const std::string& js) {
             // Both a plain src and a source set whose first candidate is a script call must be
             // dropped.
             return page_addresses(read_html_page(
                 article_page("<img src=\"" + js + "//x.jpg\"><img data-srcset=\"" + js +
                              "//y.jpg 1x\"><img src=\"/ok.jpg\">"),
                 PAGE));
         },
         {"https://tin.vn/ok.jpg"}},
        {"lead picture",
         [](const std::string& js) {
             return page_addresses(read_html_page(
                 article_page("", "<meta property=\"og:image\" content=\"" + js +
                                      "//x.jpg\"><meta name=\"twitter:image\" content=\"https://i.vn/t.jpg\">"),
                 PAGE));
         },
         {"https://i.vn/t.jpg"}},
        {"structured article picture",
         [og](const std::string& js) {
             // The JSON picture is a script call, so the og:image meta must be the page's only
             // picture.
             return page_addresses(read_html_page(og + R"(<script type="application/ld+json">{"headline":"Tin","image":")" +
                                                      json_escaped(js) + R"(","articleBody":")" + std::string(400, 'x') +
                                                      R"("}</script>)",
                                                  PAGE));
         },
         {"https://i.vn/og.jpg"}},
        {"page data links",
         [](const std::string& js) {
             // Entry 0 carries the script; the five plain entries must all remain.
             std::string links = R"({"title":"Story number 0","url":")" + json_escaped(js) + R"("})";
             for (int i = 1; i <= 5; ++i) {
                 links += R"(,{"title":"Story number )" + std::to_string(i) + R"(","url":"/s/)" + std::to_string(i) + R"("})";
             }
             return page_addresses(read_html_page(
                 R"(<script id="__NEXT_DATA__" type="application/json">{"items":[)" + links + "]}</script>", PAGE));
         },
         {"https://tin.vn/s/1", "https://tin.vn/s/2", "https://tin.vn/s/3", "https://tin.vn/s/4", "https://tin.vn/s/5"}},
        {"page data thread picture",
         [og](const std::string& js) {
             return page_addresses(read_html_page(
                 og + R"(<script id="__NEXT_DATA__" type="application/json">{"thread_title":"Chủ đề",)"
                      R"("posts":[{"post_body_plain_text":"Nội dung bài viết đầu tiên của chủ đề này."}],)"
                      R"("thread_image":{"link":")" + json_escaped(js) + R"("}}</script>)",
                 PAGE));
         },
         {"https://i.vn/og.jpg"}},
        {"RSS links",
         [](const std::string& js) {
             // The second item has both a script link and a guid, and must fall back to its guid.
             return page_addresses(read_html_page(
                 rss(rss_item(js) + "<item><title>G</title><link>" + js + "</link><guid>https://x.vn/g</guid></item>" +
                     rss_item("https://x.vn/b")),
                 "https://tin.vn/rss"));
         },
         {"https://x.vn/g", "https://x.vn/b"}},
        {"Atom links",
         [](const std::string& js) {
             return page_addresses(read_html_page(
                 "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Tin</title>"
                 "<entry><title>A</title><link href=\"" + js + "\"/></entry>"
                 "<entry><title>B</title><link href=\"https://x.vn/b\"/></entry></feed>",
                 "https://tin.vn/feed.xml"));
         },
         {"https://x.vn/b"}},
        {"home headlines",
         [](const std::string& js) {
             std::vector<std::string> out;
             for (const NewsItem& item : read_headline_items(rss(rss_item(js) + rss_item("https://x.vn/h")), "Tin"))
                 out.push_back(item.link);
             return out;
         },
         {"https://x.vn/h"}},
        {"Google news links",
         [](const std::string& js) {
             return page_addresses(
                 google_page_from("x", {}, read_news_results(rss(rss_item(js) + rss_item("https://x.vn/n"))), {}));
         },
         {"https://x.vn/n"}},
        {"Yahoo news links",
         [](const std::string& js) {
             return page_addresses(yahoo_news_page_from_feed(rss(rss_item(js) + rss_item("https://x.vn/y"))));
         },
         {"https://x.vn/y"}},
        {"Bing news links, the story's address inside a redirect",
         [](const std::string& js) {
             FakeCurl curl;
             // The script is URL-encoded inside the redirect's url parameter, so it is only seen
             // after the redirect is decoded.
             curl.respond_containing("bing.com", rss(rss_item("https://www.bing.com/news/apiclick.aspx?url=" +
                                                              url_encode(js) + "&amp;c=1") +
                                                     rss_item("https://x.vn/bing")));
             return page_addresses(bing_news_page("tin tuc"));
         },
         {"https://x.vn/bing"}},
        {"Hacker News story addresses",
         [](const std::string& js) {
             // With the url refused, the hit must still give its discussion page from objectID 1.
             return page_addresses(*hacker_news_page_from_answer(R"({"hits":[{"title":"A","url":")" + json_escaped(js) +
                                                                 R"(","objectID":"1"}]})"));
         },
         {"https://news.ycombinator.com/item?id=1"}},
        {"encyclopedia picture",
         [](const std::string& js) {
             // The thumbnail is the only picture, so refusing it leaves the picture list empty.
             return image_addresses(*wikipedia_page_from_answer(
                 R"({"query":{"pages":{"1":{"title":"Hà Nội","extract":"Thủ đô.","thumbnail":{"source":")" +
                     json_escaped(js) + R"("}}}}})",
                 "Hà Nội", "vi.wikipedia.org"));
         },
         {}},
    };
    for (const Case& c : cases) {
        for (const std::string& js : spellings) {
            SCOPED_TRACE(std::string(c.name) + " with [" + js + "]");
            EXPECT_EQ(c.addresses(js), c.expected);
        }
    }
}

// Feed readers trim element text of every white space, the no-break and wide spaces included,
// before reading it as an address.
TEST(PageAddresses, FeedLinkTextWrappedInUnicodeSpacesOpensItsAddress) {
    // The wrappings are a no-break space, an ideographic space, the same two as character
    // references, and a mix of narrow no-break, em and plain spaces.
    const std::string wrappings[] = {"\u00A0", "\u3000", "&#160;", "&#x3000;", "\u202F\u2003 \u00A0"};
    const std::string address = "https://x.vn/c/10";
    struct Case {
        const char* name;
        std::function<std::vector<std::string>(const std::string& wrapped)> addresses;
    };
    // Every one of these readers takes the address from element text, so each must trim the
    // Unicode spaces.
    const Case cases[] = {
        {"RSS link", [](const std::string& w) { return page_addresses(read_html_page(rss(rss_item(w)), "https://f.vn/feed.xml")); }},
        {"RSS guid",
         [](const std::string& w) {
             return page_addresses(
                 read_html_page(rss("<item><title>G</title><guid>" + w + "</guid></item>"), "https://f.vn/feed.xml"));
         }},
        {"home headlines",
         [](const std::string& w) {
             std::vector<std::string> out;
             for (const NewsItem& item : read_headline_items(rss(rss_item(w)), "Tin")) out.push_back(item.link);
             return out;
         }},
        {"Google news links",
         [](const std::string& w) { return page_addresses(google_page_from("x", {}, read_news_results(rss(rss_item(w))), {})); }},
        {"Yahoo news links", [](const std::string& w) { return page_addresses(yahoo_news_page_from_feed(rss(rss_item(w)))); }},
        {"Bing news links",
         [](const std::string& w) {
             FakeCurl curl;
             curl.respond_containing("bing.com", rss(rss_item(w)));
             return page_addresses(bing_news_page("tin tuc"));
         }},
    };
    for (const Case& c : cases) {
        for (const std::string& space : wrappings) {
            SCOPED_TRACE(std::string(c.name) + " wrapped in [" + space + "]");
            // The address is wrapped on both sides, and each reader must give back exactly one
            // address with nothing around it.
            EXPECT_EQ(c.addresses(space + address + space), std::vector<std::string>{address});
        }
    }
    // An attribute is no element text: the URL rules alone read it, and a no-break space is
    // part of a relative address.
    EXPECT_EQ(page_addresses(read_html_page("<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Tin</title><entry>"
                                            "<title>A</title><link href=\"\u00A0/c\"/></entry></feed>",
                                            "https://f.vn/feed.xml")),
              std::vector<std::string>{"https://f.vn/\u00A0/c"});
}

}  // namespace
