/*
 * Tests how the web engine turns an address into a page. fetch_route picks a target and its
 * argument by the first matching rule, and fetch_page logs the address, rewrites it and hands it
 * to curl or to a service reader. error_page stands in when nothing usable comes back. A fake curl
 * records argument lists so the tests can check exactly what reaches the process, while size
 * constants bound addresses, titles, page text and block counts. clone_page is checked for a
 * complete, independent copy.
 */
#include "web_engine/fetch_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_curl.h"
#include "web_engine/sources/bing_news_page.h"
#include "web_engine/clone_page.h"
#include "web_engine/curl_process.h"
#include "web_engine/error_page.h"
#include "web_engine/text_bounds.h"

namespace {

// Rules are tried in a fixed order, and the first one that matches sets both the target and the
// argument. The rows at the end pin that order pair by pair, e.g. "ddg:hackernews" is Hacker News
// and "search:duckduckgo.com" is DuckDuckGo.
TEST(FetchRoute, FirstMatchingRuleDecides) {
    struct Case {
        std::string url;
        FetchTarget target;
        std::string argument;
    };
    const Case cases[] = {
        {"", FetchTarget::WebPage, ""},
        {"google:", FetchTarget::GoogleSearch, ""},
        {"google: phở bò ", FetchTarget::GoogleSearch, " phở bò "},
        {"https://www.google.com/search?hl=vi&q=a+b&x=1", FetchTarget::GoogleSearch, "a+b"},
        {"https://www.google.com/maps", FetchTarget::GoogleSearch, "https://www.google.com/maps"},
        {"https://google.com/?q=", FetchTarget::GoogleSearch, ""},
        {"wiki:google.com", FetchTarget::GoogleSearch, "wiki:google.com"},
        {"ddg:x google.com", FetchTarget::GoogleSearch, "ddg:x google.com"},
        {"wiki:", FetchTarget::Wikipedia, ""},
        {"wiki:Hà_Nội", FetchTarget::Wikipedia, "Hà_Nội"},
        {"https://vi.wikipedia.org/wiki/H%C3%A0_N%E1%BB%99i?x=1#s", FetchTarget::Wikipedia,
         "H%C3%A0_N%E1%BB%99i?x=1#s"},
        {"https://vi.wikipedia.org/w/api.php?x", FetchTarget::WebPage, "https://vi.wikipedia.org/w/api.php?x"},
        {"https://en.wikipedia.org/w/api.php?hackernews", FetchTarget::HackerNews, ""},
        // Only the front page of Hacker News is its page; a discussion is read as any page.
        {"https://news.ycombinator.com/item?id=1", FetchTarget::WebPage, "https://news.ycombinator.com/item?id=1"},
        {"https://news.ycombinator.com/user?id=pg", FetchTarget::WebPage, "https://news.ycombinator.com/user?id=pg"},
        {"https://news.ycombinator.com/newest", FetchTarget::WebPage, "https://news.ycombinator.com/newest"},
        {"https://news.ycombinator.com", FetchTarget::HackerNews, ""},
        {"https://news.ycombinator.com/", FetchTarget::HackerNews, ""},
        {"http://news.ycombinator.com/news", FetchTarget::HackerNews, ""},
        {"news.ycombinator.com", FetchTarget::HackerNews, ""},
        {"hackernews", FetchTarget::HackerNews, ""},
        // Google News stories and search redirects stand for another address: never a search.
        {"https://news.google.com/rss/articles/CBMiAbc?oc=5", FetchTarget::NewsStory,
         "https://news.google.com/rss/articles/CBMiAbc?oc=5"},
        {"https://news.google.com/read/CBMiAbc", FetchTarget::NewsStory, "https://news.google.com/read/CBMiAbc"},
        {"https://news.google.com/rss/search?q=x", FetchTarget::GoogleSearch, "x"},
        {"//duckduckgo.com/l/?uddg=https%3A%2F%2Fwww.google.com%2Fmaps&rut=1", FetchTarget::WebPage,
         "https://www.google.com/maps"},
        {"https://duckduckgo.com/l/?uddg=&rut=1", FetchTarget::BadRedirect, "https://duckduckgo.com/l/?uddg=&rut=1"},
        {"https://www.google.com/url?q=https://x.vn/a&sa=U", FetchTarget::WebPage, "https://x.vn/a"},
        {"https://www.google.com/url?q=&sa=U", FetchTarget::BadRedirect, "https://www.google.com/url?q=&sa=U"},
        // DuckDuckGo's other pages are pages, whatever their parameters hold; only its search
        // forms and "?q=" queries are searches.
        {"https://duckduckgo.com/y.js?ad_domain=workspace.google.com&ad_provider=bingv7aa&ad_type=txad",
         FetchTarget::WebPage, "https://duckduckgo.com/y.js?ad_domain=workspace.google.com&ad_provider=bingv7aa&ad_type=txad"},
        {"duckduckgo.com/y.js?ad_domain=pho24.vn", FetchTarget::WebPage, "duckduckgo.com/y.js?ad_domain=pho24.vn"},
        {"https://duckduckgo.com/l/?rut=1", FetchTarget::WebPage, "https://duckduckgo.com/l/?rut=1"},
        {"https://duckduckgo.com/about", FetchTarget::WebPage, "https://duckduckgo.com/about"},
        {"https://duckduckgo.com/", FetchTarget::DuckDuckGo, "https://duckduckgo.com/"},
        {"https://html.duckduckgo.com/html/", FetchTarget::DuckDuckGo, "https://html.duckduckgo.com/html/"},
        {"https://lite.duckduckgo.com/lite/?q=ph%E1%BB%9F", FetchTarget::DuckDuckGo,
         "https://lite.duckduckgo.com/lite/?q=ph%E1%BB%9F"},
        {"https://duckduckgo.com/search?t=h_&q=x", FetchTarget::DuckDuckGo, "https://duckduckgo.com/search?t=h_&q=x"},
        {"https://example.vn/?ref=duckduckgo.com", FetchTarget::DuckDuckGo, "https://example.vn/?ref=duckduckgo.com"},
        {"wiki-hackernews", FetchTarget::HackerNews, ""},
        {"ddg:rust", FetchTarget::DuckDuckGo, "rust"},
        {"https://duckduckgo.com/?q=x", FetchTarget::DuckDuckGo, "https://duckduckgo.com/?q=x"},
        {"search:tin tức", FetchTarget::GoogleSearch, "tin tức"},
        {"https://baomoi.net/tin-moi.epi", FetchTarget::WebPage, "https://baomoi.com/tin-moi.epi"},
        {"baomoi.net", FetchTarget::WebPage, "https://baomoi.com"},
        {"https://baomoi.net/a/baomoi.net/b", FetchTarget::WebPage, "https://baomoi.com/a/"},
        {"bing:", FetchTarget::BingNews, "tin tuc"},
        {"bing:news", FetchTarget::BingNews, "tin tuc"},
        {"https://www.bing.com/news", FetchTarget::BingNews, "tin tuc"},
        {"https://www.bing.com/news/", FetchTarget::BingNews, "tin tuc"},
        {"https://www.bing.com/news/x", FetchTarget::WebPage, "https://www.bing.com/news/x"},
        {"bing:newsx", FetchTarget::BingNews, "newsx"},
        {"bing:Hà Nội", FetchTarget::BingNews, "Hà Nội"},
        {"Bing:news", FetchTarget::WebPage, "Bing:news"},
        {"yahoo:news", FetchTarget::YahooNews, ""},
        {"yahoo:", FetchTarget::YahooNews, ""},
        {"yahoo:story.html", FetchTarget::WebPage, "yahoo:story.html"},
        {"https://news.yahoo.com", FetchTarget::YahooNews, ""},
        {"http://news.yahoo.com/", FetchTarget::YahooNews, ""},
        {"https://news.yahoo.com/articles/abc", FetchTarget::WebPage, "https://news.yahoo.com/articles/abc"},
        {"https://news.yahoo.com/world/", FetchTarget::WebPage, "https://news.yahoo.com/world/"},
        {"vnexpress.net/a.html", FetchTarget::WebPage, "vnexpress.net/a.html"},
        {" google:x", FetchTarget::WebPage, " google:x"},
        // Each earlier rule wins over every later one.
        {"wiki:news.ycombinator.com", FetchTarget::Wikipedia, "news.ycombinator.com"},
        {"https://vi.wikipedia.org/wiki/hackernews", FetchTarget::Wikipedia, "hackernews"},
        {"ddg:hackernews", FetchTarget::HackerNews, ""},
        {"search:duckduckgo.com", FetchTarget::DuckDuckGo, "search:duckduckgo.com"},
        {"search:baomoi.net/x", FetchTarget::GoogleSearch, "baomoi.net/x"},
        {"bing:baomoi.net/x", FetchTarget::WebPage, "https://baomoi.com/x"},
        {"yahoo:bing:", FetchTarget::YahooNews, ""},
        {"http://www.bing.com/news", FetchTarget::WebPage, "http://www.bing.com/news"},
        {"https://news.yahoo.com//", FetchTarget::WebPage, "https://news.yahoo.com//"},
    };
    // Redirects are unwrapped first. DuckDuckGo's uddg value is percent-decoded, so a redirect to
    // Google Maps is a plain page, and an empty target is a BadRedirect carrying the whole
    // address. A "bing:" query that is empty or "news" becomes the default "tin tuc", as does the
    // https Bing News front page, while "bing:newsx" keeps its text.
    for (const auto& c : cases) {
        const FetchRoute route = fetch_route(c.url);
        EXPECT_EQ(route.target, c.target) << c.url;
        EXPECT_EQ(route.argument, c.argument) << c.url;
    }
}

// Each item always carries description and pubDate elements, empty by default, so an empty
// optional field is exercised as well as a filled one.
std::string rss_item(const std::string& title, const std::string& link, const std::string& description = "",
                     const std::string& date = "") {
    return "<item><title>" + title + "</title><link>" + link + "</link><description>" + description +
           "</description><pubDate>" + date + "</pubDate></item>";
}

// The query is placed in the URL already encoded, and the feed is requested as RSS with the
// browser agent and an eight-second limit.
std::vector<std::string> bing_call(const std::string& encoded_query) {
    return {"-k", "-sL", "-m", "8", "-A", BROWSER_USER_AGENT,
            "https://www.bing.com/news/search?q=" + encoded_query + "&format=rss"};
}

TEST(BingNews, ReadsAtMostThirtyUsableItems) {
    FakeCurl curl;
    std::string feed = "<rss><channel><title>Bing</title>";
    feed += rss_item("", "https://skip/no-title");
    feed += rss_item("No link", "");
    // The first two items lack a title or a link and are skipped, so numbering starts here. This
    // title is escaped twice and still comes out as plain "Tin & ảnh" with its tags removed. The
    // click-tracking link is replaced by its decoded url parameter.
    feed += rss_item("&lt;b&gt;Tin &amp;amp; ảnh&lt;/b&gt;",
                     "http://www.bing.com/news/apiclick.aspx?ref=1&amp;url=https%3A%2F%2Fvne.vn%2Fa%3Fb%3D1&amp;c=2",
                     "&lt;p&gt;Mô tả&lt;/p&gt;", "Sat, 12 Dec 2026 08:00:00 GMT");
    // 39 more items make 40 usable ones, of which 30 are kept, numbered 1 to 30.
    for (int i = 2; i <= 40; ++i) feed += rss_item("Tin " + std::to_string(i), "https://x/" + std::to_string(i));
    feed += "</channel></rss>";
    curl.respond("https://www.bing.com/news/search?q=tin+tuc&format=rss", feed);

    const Page page = fetch_page("bing:");
    EXPECT_EQ(curl.calls(), std::vector<std::vector<std::string>>{bing_call("tin+tuc")});
    EXPECT_EQ(page.title, "Bing News Việt Nam");
    EXPECT_EQ(page.url, "https://www.bing.com/news");
    EXPECT_EQ(page.site, "bing.com");
    ASSERT_GE(page.blocks.size(), 5u);
    EXPECT_EQ(page.blocks[0].text, "Bing News • Tin tức Việt Nam");
    EXPECT_EQ(page.blocks[0].kind, BlockKind::Title);
    EXPECT_EQ(page.blocks[1].text, "Tin tức tổng hợp • Microsoft Bing (Tiếng Việt)");
    EXPECT_EQ(page.blocks[1].kind, BlockKind::Meta);
    EXPECT_EQ(page.blocks[2].text, "1. Tin & ảnh");
    EXPECT_EQ(page.blocks[2].link, "https://vne.vn/a?b=1");
    EXPECT_EQ(page.blocks[3].text, "Mô tả");
    EXPECT_EQ(page.blocks[3].kind, BlockKind::Paragraph);
    EXPECT_EQ(page.blocks[4].text, "Nguồn: Bing News • Sat, 12 Dec 2026 08:00:00 GMT");
    EXPECT_EQ(page.blocks[4].kind, BlockKind::Meta);

    std::vector<std::string> links;
    for (const auto& block : page.blocks) {
        if (block.kind == BlockKind::Link) links.push_back(block.text);
    }
    ASSERT_EQ(links.size(), 30u);
    EXPECT_EQ(links[1], "2. Tin 2");
    EXPECT_EQ(links[29], "30. Tin 30");
    // Only the first kept item has a description and a date, so the total is 2 header blocks, 30
    // links and that item's 2 extra blocks.
    EXPECT_EQ(page.blocks.size(), 2u + 30u + 2u);
}

TEST(BingNews, QueriesAndFailures) {
    const std::string message = "Không thể tải nguồn cấp tin tức từ Bing. Vui lòng kiểm tra lại kết nối mạng.";
    struct Case {
        std::string url;
        std::string encoded;
        std::string heading;
    };
    // Spaces become '+' and other bytes are percent-encoded as UTF-8 with capital hex: "Hà Nội"
    // gives "H%C3%A0+N%E1%BB%99i". The heading names the query unless it is the default.
    const Case cases[] = {
        {"https://www.bing.com/news/", "tin+tuc", "Bing News • Tin tức Việt Nam"},
        {"bing:tin tuc", "tin+tuc", "Bing News • Tin tức Việt Nam"},
        {"bing:newsx", "newsx", "Bing News • newsx"},
        {"bing:Hà Nội", "H%C3%A0+N%E1%BB%99i", "Bing News • Hà Nội"},
    };
    for (const auto& c : cases) {
        FakeCurl curl;
        // A partial feed with status 28 leaves three blocks: heading, meta and the failure
        // paragraph.
        curl.respond(bing_call(c.encoded).back(), "<rss>not a feed <item><title>t</title>", 28);
        const Page page = fetch_page(c.url);
        EXPECT_EQ(curl.calls(), std::vector<std::vector<std::string>>{bing_call(c.encoded)}) << c.url;
        ASSERT_EQ(page.blocks.size(), 3u) << c.url;
        EXPECT_EQ(page.blocks[0].text, c.heading);
        EXPECT_EQ(page.blocks[2].text, message);
    }
    FakeCurl curl;
    curl.make_missing();
    const Page page = bing_news_page("tin tuc");
    ASSERT_EQ(page.blocks.size(), 3u);
    EXPECT_EQ(page.blocks[2].text, message);
    EXPECT_EQ(page.blocks[2].kind, BlockKind::Paragraph);
}

TEST(FetchPage, LogsTheAddressAndHandsWebAddressesOnRewritten) {
    struct Case {
        std::string url;
        std::string fetched;
        std::string error_address;
    };
    const Case cases[] = {
        {"https://baomoi.net/a/b.epi", "https://baomoi.com/a/b.epi", "https://baomoi.com/a/b.epi"},
        {"yahoo:story.html", "https://yahoo:story.html", "yahoo:story.html"},
        {"https://news.ycombinator.com/item?id=1", "https://news.ycombinator.com/item?id=1",
         "https://news.ycombinator.com/item?id=1"},
        {"", "https://", ""},
    };
    for (const auto& c : cases) {
        FakeCurl curl;
        testing::internal::CaptureStderr();
        const Page page = fetch_page(c.url);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log, "[WebEngine] Fetching: " + c.url + "\n");
        const auto calls = curl.calls();
        ASSERT_EQ(calls.size(), 1u) << c.url;
        EXPECT_EQ(calls[0].back(), c.fetched);
        EXPECT_EQ(page.url, "via://" + c.error_address);  // the fake answers nothing: error page
    }
}

// Typed, pasted and linked text reaches curl only as one address that curl reads as a single
// URL: never as an option, never as a pattern of many URLs. (The search and encyclopedia pages
// encode their queries; their own tests check their argument lists.)
TEST(FetchPage, OutsideTextNeverReachesCurlAsAnOptionOrAPattern) {
    const std::vector<std::string> options = {"-k", "-sL", "-m", "-A", "-H"};
    FakeCurl curl;
    // Inputs that curl could read as an output option, an option inside a Bing query, or globbing
    // patterns built with braces and brackets.
    for (const std::string input : {"-o/tmp/x", "bing:-K x", "a.vn/{a,b}/[1-2000].html", "https://[::1]:8080/p[1-2]"}) {
        fetch_page(input);
    }
    const auto calls = curl.calls();
    ASSERT_EQ(calls.size(), 4u);
    // Any argument starting with '-' must be one of the engine's fixed options, so no input text
    // sits where curl parses options.
    for (const auto& call : calls) {
        for (const auto& argument : call) {
            if (argument.starts_with('-')) {
                EXPECT_NE(std::find(options.begin(), options.end(), argument), options.end()) << argument;
            }
        }
    }
    EXPECT_EQ(calls[0].back(), "https://-o/tmp/x");
    EXPECT_EQ(calls[1].back(), "https://www.bing.com/news/search?q=-K+x&format=rss");
    EXPECT_EQ(calls[2].back(), "https://a.vn/%7Ba,b%7D/%5B1-2000%5D.html");
    EXPECT_EQ(calls[3].back(), "https://[::1]:8080/p%5B1-2%5D");  // the IPv6 host keeps its brackets
}

TEST(FetchPage, NoPageHoldsMoreThanTheBlockBound) {
    // A front page answer with far more hits than the page holds, in the service's own shape.
    std::string hits;
    // 6000 hits, far more than the page may hold. The page must stop at MAX_PAGE_BLOCKS while
    // keeping the earliest stories.
    for (int i = 0; i < 6000; ++i) {
        if (i > 0) hits += ',';
        hits += R"({"title":"Story )" + std::to_string(i + 1) +
                R"(","url":"https://example.com/)" + std::to_string(i + 1) +
                R"(","author":"pg","points":3,"num_comments":1,"objectID":")" + std::to_string(i + 1) + R"("})";
    }
    FakeCurl curl;
    // Matched by substring, so the fixed API query string need not be spelled out.
    curl.respond_containing("hn.algolia.com", R"({"hits":[)" + hits + R"(],"nbHits":6000,"page":0})");
    const Page page = fetch_page("https://news.ycombinator.com/");
    ASSERT_GT(page.blocks.size(), 4u);
    EXPECT_LE(page.blocks.size(), MAX_PAGE_BLOCKS);
    EXPECT_EQ(page.blocks[2].text, "1. Story 1");  // the first entries are the ones kept
    EXPECT_EQ(page.blocks[2].link, "https://example.com/1");
}

// One block the error page must hold. The link stays empty unless it is given, which matches
// blocks without a link.
struct ExpectedBlock {
    BlockKind kind;
    std::string text;
    std::optional<std::string> link = std::nullopt;
};

// An error page for the address shown as `shown`, holding exactly these blocks and no picture.
void expect_error_page(const Page& page, const std::string& shown, const std::vector<ExpectedBlock>& blocks) {
    EXPECT_TRUE(page.is_error);
    EXPECT_EQ(page.title, shown);
    EXPECT_EQ(page.url, "via://" + shown);
    EXPECT_EQ(page.site, INTERNAL_SITE);
    ASSERT_EQ(page.blocks.size(), blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(page.blocks[i].kind, blocks[i].kind) << i;
        EXPECT_EQ(page.blocks[i].text, blocks[i].text) << i;
        EXPECT_EQ(page.blocks[i].link, blocks[i].link) << i;
        EXPECT_FALSE(page.blocks[i].image_url) << i;
    }
}

// An address past the bound is not fetched, nor logged as being fetched: its own error page says
// it is too long, shows it cut to a few lines and offers neither a retry nor a search for it. One
// within the bound is fetched as it is.
TEST(FetchPage, OverlongAddressIsNotFetchedAndShownShort) {
    // The boundary: exactly MAX_ADDRESS_BYTES is fetched and one byte more is not, followed by
    // larger sizes up to 16u << 20, which is 16 MiB plus ".html".
    const std::string base = "https://tin.vn/";
    const struct {
        std::string url;
        bool fetched;
    } cases[] = {
        {base + std::string(MAX_ADDRESS_BYTES - base.size(), 'a'), true},
        {base + std::string(MAX_ADDRESS_BYTES - base.size() + 1, 'a'), false},
        {base + std::string(17000 - base.size(), 'a'), false},
        {base + std::string(16u << 20, 'a') + ".html", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.size());
        FakeCurl curl;
        testing::internal::CaptureStderr();
        const Page page = fetch_page(c.url);
        const std::string log = testing::internal::GetCapturedStderr();
        // A fetched address still ends as an error page, because the fake curl has no answer for
        // it.
        EXPECT_EQ(curl.calls().size(), c.fetched ? 1u : 0u);
        ASSERT_TRUE(page.is_error);
        if (c.fetched) {
            EXPECT_EQ(log, "[WebEngine] Fetching: " + c.url + "\n");
            continue;
        }
        // An overlong address is shown as its first SHOWN_ADDRESS_BYTES bytes plus "...", the same
        // in the log, the title, the meta line and the page address.
        const std::string shown = c.url.substr(0, SHOWN_ADDRESS_BYTES) + "...";
        EXPECT_EQ(log, "[WebEngine] Address too long to fetch: " + shown + "\n");
        // Six blocks instead of the usual eight: there is no search link and no [Y] retry bullet.
        expect_error_page(page, shown,
                          {{BlockKind::Title, "Không thể tải trang"},
                           {BlockKind::Meta, "Thông báo kết nối • " + shown},
                           {BlockKind::Paragraph, "Địa chỉ này quá dài để tải (hơn 16 KB)."},
                           {BlockKind::Heading, "Hướng dẫn thao tác"},
                           {BlockKind::Bullet, "Nhấn [B] để quay lại màn hình Trang chủ."},
                           {BlockKind::Bullet, "Nhấn [X] để nhập lại địa chỉ URL hoặc từ khóa tìm kiếm mới."}});
    }
}

// A page keeps a link whose address is 16 MB as a link with the text the page gave it, its
// address cut but still too long to be fetched; a 16 MB title or paragraph is cut to its bound.
TEST(FetchPage, PagesKeepTheirTextsWithinBounds) {
    // 15u << 20 is 15 MiB, leaving room for the markup around it within what curl may deliver.
    const std::string huge(15u << 20, 'a');  // the whole answer within what curl may deliver
    const std::string para = "<p>Đoạn văn đầu tiên của bài báo, đủ dài để được đọc như một đoạn văn thật.</p>";
    FakeCurl curl;
    curl.respond("https://tin.vn/link", "<html><body><article>" + para + para + para + "<a href=\"/" + huge +
                                            ".zip\">Tải bản đầy đủ của bài báo</a></article></body></html>");
    curl.respond("https://tin.vn/title", "<html><head><title>" + huge + "</title></head><body><article>" + para +
                                             para + para + "</article></body></html>");
    // Two words of 16u << 19 = 8 MiB each make one paragraph of just over 16 MiB.
    curl.respond("https://tin.vn/text", "<html><body><article><p>" + std::string(16u << 19, 'w') + " " +
                                            std::string(16u << 19, 'w') + "</p></article></body></html>");
    const Page link = fetch_page("https://tin.vn/link");
    const auto found = std::find_if(link.blocks.begin(), link.blocks.end(), [](const Block& b) { return b.link.has_value(); });
    ASSERT_NE(found, link.blocks.end());
    EXPECT_EQ(found->kind, BlockKind::Link);
    EXPECT_EQ(found->text, "Tải bản đầy đủ của bài báo");
    EXPECT_EQ(found->link, ("https://tin.vn/" + huge).substr(0, MAX_ADDRESS_BYTES + 1));
    EXPECT_TRUE(is_overlong_address(*found->link));

    const Page title = fetch_page("https://tin.vn/title");
    // The title keeps MAX_TITLE_BYTES bytes plus "...", and the first block shows the same text.
    EXPECT_EQ(title.title, huge.substr(0, MAX_TITLE_BYTES) + "...");
    ASSERT_FALSE(title.blocks.empty());
    EXPECT_EQ(title.blocks[0].text, title.title);

    const Page text = fetch_page("https://tin.vn/text");
    std::size_t total = 0;
    for (const Block& block : text.blocks) total += block.text.size();
    // The text fills nearly up to MAX_PAGE_TEXT_BYTES; the extra 3 bytes allow for the "..." that
    // marks the cut.
    EXPECT_GT(total, MAX_PAGE_TEXT_BYTES - 100);
    EXPECT_LE(total, MAX_PAGE_TEXT_BYTES + 3);
    EXPECT_TRUE(text.blocks.back().text.ends_with("..."));

    // Nine hundred links, each just within the address bound, in a front page answer.
    std::string hits;
    for (int i = 0; i < 900; ++i) {
        hits += std::string(i > 0 ? "," : "") + R"({"title":"Story","url":"https://example.com/)" +
                std::string(16000, 'a') + R"(","points":3,"num_comments":1,"objectID":")" + std::to_string(i) + R"("})";
    }
    curl.respond_containing("hn.algolia.com", R"({"hits":[)" + hits + "]}");
    const Page links = fetch_page("https://news.ycombinator.com/");
    std::size_t held = 0;
    // Link addresses count toward the same bound as block text.
    for (const Block& block : links.blocks) held += block.text.size() + (block.link ? block.link->size() : 0);
    EXPECT_GT(links.blocks.size(), 200u);
    EXPECT_LE(held, MAX_PAGE_TEXT_BYTES + 3);
}

// An address too long to be fetched is shown cut to a few lines, and the search offered for it
// looks for that cut text; a long address that can be fetched is shown, and searched for, whole.
TEST(ErrorPage, OnlyAnAddressTooLongToFetchIsShownShort) {
    const std::string base = "https://tin.vn/";
    // 2000 and MAX_ADDRESS_BYTES are shown whole; only MAX_ADDRESS_BYTES + 1 is cut.
    for (const std::size_t length : {std::size_t{2000}, MAX_ADDRESS_BYTES, MAX_ADDRESS_BYTES + 1}) {
        SCOPED_TRACE(length);
        const std::string url = base + std::string(length - base.size(), 'x');
        const bool cut = length > MAX_ADDRESS_BYTES;
        const std::string shown = cut ? url.substr(0, SHOWN_ADDRESS_BYTES) + "..." : url;
        const Page page = error_page(url);
        EXPECT_EQ(page.title, shown);
        EXPECT_EQ(page.blocks[1].text, "Thông báo kết nối • " + shown);
        EXPECT_NE(page.blocks[2].text.find("'" + shown + "'"), std::string::npos);
        // The offered search uses the shown text, whether cut or not.
        EXPECT_EQ(page.blocks[4].text, "Tìm kiếm thông tin '" + shown + "' trên Google Việt Nam");
        EXPECT_EQ(page.blocks[4].link, "search:" + shown);
    }
}

TEST(ErrorPage, EightBlocksAroundTheAddress) {
    for (const std::string url : {"http://x.vn/a b", ""}) {
        const Page page = error_page(url);
        expect_error_page(page, url,
                          {{BlockKind::Title, "Không thể tải trang"},
                           {BlockKind::Meta, "Thông báo kết nối • " + url},
                           {BlockKind::Paragraph, "Không thể trích xuất nội dung văn bản từ '" + url +
                                                      "'. Trang web này có thể yêu cầu môi trường trình duyệt đầy đủ, "
                                                      "hoặc máy chủ từ chối kết nối."},
                           {BlockKind::Heading, "Hướng dẫn thao tác"},
                           {BlockKind::Link, "Tìm kiếm thông tin '" + url + "' trên Google Việt Nam", "search:" + url},
                           {BlockKind::Bullet, "Nhấn [B] để quay lại màn hình Trang chủ."},
                           {BlockKind::Bullet, "Nhấn [X] để nhập lại địa chỉ URL hoặc từ khóa tìm kiếm mới."},
                           {BlockKind::Bullet, "Nhấn [Y] để thử tải lại trang web này."}});
        // The error page comes back before any layout: no display lines and no scroll.
        EXPECT_TRUE(page.lines.empty());
        EXPECT_EQ(page.scroll, 0);
    }
}

TEST(ClonePage, CopyIsIndependentAndComplete) {
    Page page = error_page("a");
    // Layout and image state are set alongside the blocks so that the copy must carry them too.
    page.blocks[0].local_path = "/tmp/p.png";
    page.blocks[0].image_loaded = true;
    DisplayLine line;
    line.text = "dòng";
    line.link = "https://l";
    line.y = 40;
    line.font_size = 18.5f;
    line.is_link = true;
    page.lines.push_back(line);
    page.selected_link = 3;
    page.content_height = 900;
    page.max_scroll = 300;
    page.scroll = 120;

    Page copy = clone_page(page);
    ASSERT_EQ(copy.lines.size(), 1u);
    EXPECT_EQ(copy.lines[0].text, "dòng");
    EXPECT_EQ(copy.lines[0].link, "https://l");
    EXPECT_EQ(copy.lines[0].font_size, 18.5f);
    EXPECT_EQ(copy.selected_link, 3u);
    EXPECT_EQ(copy.content_height, 900);
    EXPECT_EQ(copy.max_scroll, 300);
    EXPECT_EQ(copy.scroll, 120);
    EXPECT_EQ(copy.blocks[0].local_path, "/tmp/p.png");
    EXPECT_TRUE(copy.blocks[0].image_loaded);

    // Changing the copy's lines, a block's text, the block count and the scroll must leave the
    // original as it was, so the two share nothing.
    copy.lines[0].text = "khác";
    copy.blocks[0].text = "changed";
    copy.blocks.pop_back();
    copy.scroll = 0;
    EXPECT_EQ(page.lines[0].text, "dòng");
    EXPECT_EQ(page.blocks[0].text, "Không thể tải trang");
    EXPECT_EQ(page.blocks.size(), 8u);
    EXPECT_EQ(page.scroll, 120);
}

}  // namespace
