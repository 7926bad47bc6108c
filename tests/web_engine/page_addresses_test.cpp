// Addresses that pages, feeds and JSON answers write with blanks around them, or with tabs and
// line breaks inside, are read as the URL rules read them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/fake_curl.h"
#include "web_engine/fetch_page.h"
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
const std::string PARAGRAPH = "<p>Một đoạn văn của bài báo, đủ dài để được đọc như một đoạn văn thật.</p>";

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
    return "<article><h3><a href=\"" + href + "\">Tiêu đề một bài báo trong danh sách</a></h3>" + picture +
           "</article>";
}

std::string rss(const std::string& items) { return "<rss><channel><title>Tin</title>" + items + "</channel></rss>"; }

std::string rss_item(const std::string& link) { return "<item><title>Tin mới</title><link>" + link + "</link></item>"; }

bool has_blank_at_an_end_or_break_inside(const std::string& address) {
    if (address.empty()) return false;
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    return blank(address.front()) || blank(address.back()) || address.find_first_of("\t\n\r") != std::string::npos;
}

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
                 links += std::string(i > 1 ? "," : "") + R"({"title":"Story number )" + std::to_string(i) +
                          R"(","url":" /s/)" + std::to_string(i) + R"(\n"})";
             }
             return page_addresses(read_html_page(
                 R"(<script id="__NEXT_DATA__" type="application/json">{"items":[)" + links + "]}</script>", PAGE));
         },
         {"https://tin.vn/s/1", "https://tin.vn/s/2", "https://tin.vn/s/3", "https://tin.vn/s/4", "https://tin.vn/s/5"}},
        {"page data thread picture",
         [] {
             return page_addresses(read_html_page(
                 R"(<script id="__NEXT_DATA__" type="application/json">{"thread_title":"Chủ đề",)"
                 R"("posts":[{"post_body_plain_text":"Nội dung bài viết đầu tiên của chủ đề này."}],)"
                 R"("thread_image":{"link":"\t/t.jpg "}}</script>)",
                 PAGE));
         },
         {"https://tin.vn/t.jpg"}},
        {"Atom links",
         [] {
             return page_addresses(read_html_page(
                 "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>Tin</title>"
                 "<entry><title>A</title><link rel=\"alternate\" href=\" https://x.vn/a\n\"/></entry>"
                 "<entry><title>B</title><link href=\"&#9;/b \"/></entry></feed>",
                 "https://tin.vn/feed.xml"));
         },
         {"https://x.vn/a", "https://tin.vn/b"}},
        {"RSS links",
         [] {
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
             return page_addresses(google_page_from(
                 "x", {}, read_news_results(rss(rss_item(" https://news.google.com/rss/\narticles/A\n"))), {}));
         },
         {"https://news.google.com/rss/articles/A"}},
        {"Yahoo news links",
         [] { return page_addresses(yahoo_news_page_from_feed(rss(rss_item("\thttps://news.yahoo.com/\ty.html ")))); },
         {"https://news.yahoo.com/y.html"}},
        {"Hacker News story addresses",
         [] {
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
             std::vector<std::string> out;
             for (const WebResult& result : read_lite_results(
                      "<table><tr><td><a rel=\"nofollow\" href=\"\n //duckduckgo.com/l/?uddg=https%3A%2F%2Fx.vn%2Fr%20%0A&amp;rut=1 \" "
                      "class='result-link'>Kết quả</a></td></tr></table>"))
                 out.push_back(result.url);
             out.push_back(fetch_route("https://duckduckgo.com/l/?uddg=%20https%3A%2F%2Fx.vn%2Fs%09").argument);
             return out;
         },
         {"https://x.vn/r", "https://x.vn/s"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> addresses = c.addresses();
        std::size_t next = 0;
        for (const std::string& address : addresses) {
            EXPECT_FALSE(has_blank_at_an_end_or_break_inside(address)) << "[" << address << "]";
            if (next < c.expected.size() && address == c.expected[next]) ++next;
        }
        EXPECT_EQ(next, c.expected.size()) << "missing: " << (next < c.expected.size() ? c.expected[next] : "");
    }
}

}  // namespace
