/*
 * Checks how search-engine redirect links, DuckDuckGo's /l/?uddg= and Google's /url?q= or url=,
 * are turned into the pages they name, and how opening links uses that. search_redirect_target
 * decodes and screens the target, and web_result_address picks the address a result keeps.
 * read_lite_results and duckduckgo_page read stored service answers, and fetch_page opens a link.
 * The opening tests make a FakeCurl before each fetch and compare its recorded calls, counted
 * before and after, with page_call of the expected address.
 */
#include "web_engine/sources/search_redirect.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "page_call.h"
#include "service_fixtures.h"
#include "support/fake_curl.h"
#include "web_engine/curl_process.h"
#include "web_engine/fetch_page.h"
#include "web_engine/sources/download_preparation.h"
#include "web_engine/sources/duckduckgo_page.h"
#include "web_engine/readers/web_page.h"

namespace {


// Links come here as the page means them: the readers decode "&amp;" before anything else.
TEST(SearchRedirect, TargetIsTheDecodedTargetParameter) {
    // A target of nullopt means the link must yield no target at all.
    struct Case {
        std::string href;
        std::optional<std::string> target;
    };
    // Target parameters are percent-decoded once and a '+' stays a '+', unlike url_decode in the
    // text tests. A scheme-relative "//" target gains "https:", and the scheme comes out lower
    // case whatever its case, while the host keeps its own.
    const Case cases[] = {
        {"//duckduckgo.com/l/?uddg=https%3A%2F%2Fvnexpress.net%2Fa.html&rut=ab12", "https://vnexpress.net/a.html"},
        {"https://duckduckgo.com/l/?uddg=https%3A%2F%2Fx.vn%2F&rut=ab12", "https://x.vn/"},
        {"https://lite.duckduckgo.com/l/?kh=-1&uddg=http%3A%2F%2Fx.vn%2Fp%3Fa%3D1%26b%3D2", "http://x.vn/p?a=1&b=2"},
        {"/l/?uddg=https%3A%2F%2Fx.vn", "https://x.vn"},
        // Decoded once: an address that carries its own escapes keeps them.
        {"//duckduckgo.com/l/?uddg=https%3A%2F%2Fvi.wikipedia.org%2Fwiki%2FV%25C3%25A0ng&rut=1",
         "https://vi.wikipedia.org/wiki/V%C3%A0ng"},
        {"//duckduckgo.com/l/?uddg=%2F%2Fcdn.vn%2Fa.pdf&rut=1", "https://cdn.vn/a.pdf"},
        {"//duckduckgo.com/l/?uddg=HTTPS%3A%2F%2FX.VN%2F", "https://X.VN/"},
        {"//duckduckgo.com/l/?uddg=Http%3A%2F%2Fx.vn", "http://x.vn"},
        {"//duckduckgo.com/l/?uddg=https%3A%2F%2Fx.vn%2Fa+b", "https://x.vn/a+b"},
        // Google's redirect links: "q", or "url" where "q" is left empty.
        {"https://www.google.com/url?q=https://vnexpress.net/a.html&sa=U&ved=2ahUKE&usg=AOvVaw",
         "https://vnexpress.net/a.html"},
        {"https://www.google.com/url?sa=t&rct=j&q=&esrc=s&url=https%3A%2F%2Fx.vn%2Fp%3Fa%3D1%26b%3D2&usg=AOv",
         "https://x.vn/p?a=1&b=2"},
        {"https://google.com.vn/url?q=https%3A%2F%2Ftuoitre.vn%2Fa.htm%23top", "https://tuoitre.vn/a.htm#top"},
        {"http://www.google.co.uk/url?url=http://x.vn/", "http://x.vn/"},
        {"//www.google.de/url?q=%2F%2Fcdn.vn%2Fa", "https://cdn.vn/a"},
        // Broken or dangerous targets name nothing.
        {"//duckduckgo.com/l/?uddg=&rut=1", std::nullopt},
        {"//duckduckgo.com/l/?uddg=https%3A%2F%2Fx.vn%2G", std::nullopt},
        {"//duckduckgo.com/l/?uddg=https%3A%2F%2Fx.vn%", std::nullopt},
        {"//duckduckgo.com/l/?uddg=%2Do%2Ftmp%2Fx", std::nullopt},
        {"//duckduckgo.com/l/?uddg=-K%20%2Fetc%2Fpasswd", std::nullopt},
        {"//duckduckgo.com/l/?uddg=file%3A%2F%2F%2Fetc%2Fpasswd", std::nullopt},
        {"//duckduckgo.com/l/?uddg=javascript%3Aalert(1)", std::nullopt},
        {"//duckduckgo.com/l/?uddg=https%3A%2F%2F", std::nullopt},
        {"//duckduckgo.com/l/?uddg=https%3A%2F%2Fx.vn%2Fa%0D%0AHost%3A%20y", std::nullopt},
        {"//duckduckgo.com/l/?uddg=https%3A%2F%2Fx.vn%2Fa%20b", std::nullopt},
        {"https://www.google.com/url?q=&sa=U", std::nullopt},
        {"https://www.google.com/url?q=-o%2Ftmp%2Fx", std::nullopt},
        {"https://www.google.com/url?q=ftp://x.vn/a", std::nullopt},
        // Not redirects at all.
        {"//duckduckgo.com/l/?rut=1", std::nullopt},
        {"https://vnexpress.net/l/?uddg=https%3A%2F%2Fx.vn", std::nullopt},
        {"https://notduckduckgo.com/l/?uddg=https%3A%2F%2Fx.vn", std::nullopt},
        {"wiki:.duckduckgo.com/l?uddg=https%3A%2F%2Fx.vn", std::nullopt},
        {"lite.duckduckgo.com/l/?uddg=https%3A%2F%2Fx.vn", "https://x.vn"},
        {"https://duckduckgo.com/?q=uddg", std::nullopt},
        {"https://duckduckgo.com/y.js?ad_domain=pho24.vn&u3=https%3A%2F%2Fx.vn", std::nullopt},
        {"https://www.google.com/search?q=https://x.vn", std::nullopt},
        {"https://www.google.com/url", std::nullopt},
        {"https://evil.vn/url?q=https://x.vn", std::nullopt},
        {"https://www.google.com.evil.vn/url?q=https://x.vn", std::nullopt},
        {"/url?q=https://x.vn", std::nullopt},
    };
    // Targets that are rejected: empty, a bad or cut-off escape, a leading '-', a scheme other
    // than http or https, no host, or a decoded control byte or space. The link must be a /l/ path
    // on duckduckgo.com or a subdomain, a relative /l/, or /url on a Google host; a relative
    // "/url" and look-alike hosts give nothing.
    for (const auto& c : cases) EXPECT_EQ(search_redirect_target(c.href), c.target) << c.href;
}

TEST(SearchRedirect, WebResultAddressKeepsOtherLinksAsWritten) {
    // The redirect with an empty target stays, made absolute with "https:"; links that are not
    // redirects are made absolute the same way and otherwise left as written.
    const std::pair<std::string, std::string> cases[] = {
        {"//duckduckgo.com/l/?uddg=https%3A%2F%2Fx.vn%2Fa&rut=1", "https://x.vn/a"},
        {"//duckduckgo.com/l/?uddg=&rut=1", "https://duckduckgo.com/l/?uddg=&rut=1"},
        // Targets that a site rule would read another way keep the redirect, which opens them as pages.
        {"//duckduckgo.com/l/?uddg=https%3A%2F%2Fvi.wikipedia.org%2Fwiki%2FH%25C3%25A0_N%25E1%25BB%2599i&rut=1",
         "https://duckduckgo.com/l/?uddg=https%3A%2F%2Fvi.wikipedia.org%2Fwiki%2FH%25C3%25A0_N%25E1%25BB%2599i&rut=1"},
        {"//duckduckgo.com/l/?uddg=https%3A%2F%2Fsupport.google.com%2Fnews&rut=1",
         "https://duckduckgo.com/l/?uddg=https%3A%2F%2Fsupport.google.com%2Fnews&rut=1"},
        {"//duckduckgo.com/l/?uddg=https%3A%2F%2Fbaomoi.net%2Fa.epi&rut=1",
         "https://duckduckgo.com/l/?uddg=https%3A%2F%2Fbaomoi.net%2Fa.epi&rut=1"},
        {"//duckduckgo.com/l/?uddg=https%3A%2F%2Fdocs.google.com%2Fbang-gia.pdf&rut=1",
         "https://docs.google.com/bang-gia.pdf"},
        {"//duckduckgo.com/l/?uddg=https%3A%2F%2Fnews.ycombinator.com%2Fitem%3Fid%3D1&rut=1",
         "https://news.ycombinator.com/item?id=1"},
        {"https://vi.wikipedia.org/wiki/Ph%E1%BB%9F", "https://vi.wikipedia.org/wiki/Ph%E1%BB%9F"},
        {"//example.vn/a?x=1&y=2", "https://example.vn/a?x=1&y=2"},
        {"https://duckduckgo.com/y.js?ad_domain=a&b=c", "https://duckduckgo.com/y.js?ad_domain=a&b=c"},
    };
    for (const auto& [href, address] : cases) EXPECT_EQ(web_result_address(href), address) << href;
}

TEST(SearchRedirect, ResultsOfARealAnswerNameTheirPages) {
    const auto results = read_lite_results(service_fixture("ddg_lite_redirects.html"));
    // The expected addresses follow web_result_address: result 0 is decoded with its query kept, 1
    // stays the redirect for an escaped Wikipedia target, and 2 is decoded to a PDF.
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].title, "Giá vàng hôm nay 9/12: Vàng miếng SJC tăng mạnh - VnExpress");
    EXPECT_EQ(results[0].url, "https://vnexpress.net/gia-vang-hom-nay-4826511.html?utm_source=ddg&utm_medium=web");
    EXPECT_EQ(results[1].url, "https://duckduckgo.com/l/?uddg=https%3A%2F%2Fvi.wikipedia.org%2Fwiki%2FV%25C3%25A0ng"
                              "&rut=0b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b9c0d1e2f3a4b5c6d7e8f9a0b1c");
    EXPECT_EQ(results[2].url, "https://sjc.com.vn/upload/bang-gia-vang-2024.pdf");
    EXPECT_TRUE(is_downloadable_url(results[2].url));  // opens the download dialog, not a page
    EXPECT_FALSE(is_downloadable_url(results[0].url));
    // A target curl would read as an option stays the redirect, which opens the error page.
    EXPECT_EQ(results[3].url, "https://duckduckgo.com/l/?uddg=%2Dodata%2Fhome&rut=" + std::string(64, '1'));
}

// Each result of the search page, opened, makes one request: to the page it names.
TEST(SearchRedirect, OpeningAWebResultRequestsItsPageOnce) {
    // The same small page answers both targets, so each open can be checked by title as well as by
    // address.
    const std::string article = "<html><head><title>Giá vàng hôm nay</title></head><body><article><p>Một</p>"
                                "<p>Hai</p><p>Ba</p></article></body></html>";
    const std::string targets[] = {
        "https://vnexpress.net/gia-vang-hom-nay-4826511.html?utm_source=ddg&utm_medium=web",
        "https://vi.wikipedia.org/wiki/V%C3%A0ng",
    };
    FakeCurl curl;
    curl.respond("https://lite.duckduckgo.com/lite/", service_fixture("ddg_lite_redirects.html"));
    // The fake answers the lite search address with the stored answer and each target with the
    // article; the links come from that answer, so links[1] is still the Wikipedia redirect.
    for (const std::string& target : targets) curl.respond(target, article);
    const Page results = duckduckgo_page("giá vàng hôm nay");
    std::vector<std::string> links;
    for (const Block& block : results.blocks) {
        if (block.link) links.push_back(*block.link);
    }
    ASSERT_EQ(links.size(), 4u);
    EXPECT_EQ(links[0], targets[0]);
    for (std::size_t i = 0; i < std::size(targets); ++i) {
        // Counting from the calls made so far leaves out the search request, so exactly one new
        // call must follow each open.
        const std::size_t before = curl.calls().size();
        const Page page = fetch_page(links[i]);
        const auto calls = curl.calls();
        ASSERT_EQ(calls.size(), before + 1) << links[i];
        // Even for the redirect in links[1], the one call is for the decoded target, never for the
        // redirect address.
        EXPECT_EQ(calls.back(), page_call(targets[i]));
        EXPECT_EQ(page.url, targets[i]);
        EXPECT_EQ(page.title, "Giá vàng hôm nay");
    }
}

// A redirect link, opened from anywhere, goes straight to its target: one request, and no
// search for the link's own text.
TEST(SearchRedirect, OpeningARedirectLinkRequestsOnlyItsTarget) {
    // The first target carries "google.com" in its query, decoded from %26, and still makes a
    // single request; the last has q left empty, so its url parameter is used.
    const std::pair<std::string, std::string> cases[] = {
        {"https://duckduckgo.com/l/?uddg=https%3A%2F%2Fnews.ycombinator.com%2Fitem%3Fid%3D1%26google.com&rut=1",
         "https://news.ycombinator.com/item?id=1&google.com"},
        {"https://www.google.com/url?q=https://vnexpress.net/gia-vang-4826511.html&sa=U&ved=2ahUKEwj&usg=AOvVaw0",
         "https://vnexpress.net/gia-vang-4826511.html"},
        {"https://www.google.com.vn/url?sa=t&rct=j&q=&esrc=s&source=web&cd=1&url="
         "https%3A%2F%2Ftuoitre.vn%2Fa.htm%3Fx%3D1%26y%3D2&usg=AOvVaw1",
         "https://tuoitre.vn/a.htm?x=1&y=2"},
    };
    for (const auto& [link, target] : cases) {
        // A fresh fake for each link, with no answers given, so its calls hold only what this open
        // made.
        FakeCurl curl;
        const Page page = fetch_page(link);
        EXPECT_EQ(curl.calls(), std::vector<std::vector<std::string>>{page_call(target)}) << link;
        EXPECT_EQ(page.url, "via://" + target);  // the fake answers nothing
    }
}

// A page that links through Google's redirect, written as pages write it ("&amp;"): pressed,
// the link asks for the target alone.
TEST(SearchRedirect, GoogleRedirectLinksOfAPageOpenTheirTarget) {
    const std::string target = "https://vnexpress.net/gia-vang-4826511.html";
    // The page's &amp; is decoded while reading, so the block's link holds a plain '&' between
    // parameters.
    const Page page = read_html_page(
        "<html><head><title>Tin đã lưu</title></head><body><div class=\"entry-content\">"
        "<p>Những bài đã lưu trong tuần.</p>"
        "<a href=\"https://www.google.com/url?q=https://vnexpress.net/gia-vang-4826511.html&amp;sa=U&amp;"
        "ved=2ahUKEwj&amp;usg=AOvVaw0\">Giá vàng hôm nay</a></div></body></html>",
        "https://blog.example.vn/luu");
    std::optional<std::string> link;
    for (const Block& block : page.blocks) {
        if (block.kind == BlockKind::Link) link = block.link;
    }
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(*link, "https://www.google.com/url?q=" + target + "&sa=U&ved=2ahUKEwj&usg=AOvVaw0");
    FakeCurl curl;
    curl.respond(target, "<html><head><title>Giá vàng</title></head><body><p>Giá vàng tăng mạnh.</p></body></html>");
    const Page opened = fetch_page(*link);
    // Only the target is requested, and the opened page carries the target's address, not the
    // redirect's.
    EXPECT_EQ(curl.calls(), std::vector<std::vector<std::string>>{page_call(target)});
    EXPECT_EQ(opened.url, target);
}

// A sponsored result links to DuckDuckGo's advert address: opened, that address is read as a
// page (it sends the reader on to the advertiser), never searched for.
TEST(SearchRedirect, SponsoredResultOpensAsAPageNeverASearch) {
    FakeCurl curl;
    curl.respond("https://lite.duckduckgo.com/lite/", service_fixture("ddg_lite_pho.html"));
    const Page results = duckduckgo_page("phở");
    std::optional<std::string> sponsored;
    for (const Block& block : results.blocks) {
        // The first block with a link is taken, and it must be the advert address.
        if (block.link && !sponsored) sponsored = block.link;
    }
    const std::string advert = "https://duckduckgo.com/y.js?ad_domain=pho24.vn&ad_provider=bingv7aa&ad_type=txad";
    // The y.js address gives no redirect target in the first test, so it is opened as written.
    ASSERT_EQ(sponsored, advert);
    const std::size_t before = curl.calls().size();
    fetch_page(*sponsored);
    const auto calls = curl.calls();
    // One new call beyond the search, for the advert address itself.
    ASSERT_EQ(calls.size(), before + 1);
    EXPECT_EQ(calls.back(), page_call(advert));
}

TEST(SearchRedirect, BadTargetsOpenTheErrorPageWithoutARequest) {
    // Each fails the target checks: empty, a bad escape, a leading '-' with or without a space and
    // path after it, an ftp target and a data: target.
    const std::string bad[] = {
        "https://duckduckgo.com/l/?uddg=&rut=1",
        "https://duckduckgo.com/l/?uddg=https%3A%2F%2Fx.vn%ZZ&rut=1",
        "https://duckduckgo.com/l/?uddg=%2Do%20%2Ftmp%2Fx&rut=1",
        "https://duckduckgo.com/l/?uddg=-o&rut=1",
        "https://duckduckgo.com/l/?uddg=ftp%3A%2F%2Fx.vn%2Fa&rut=1",
        "https://duckduckgo.com/l/?uddg=data%3Atext%2Fhtml%2Chi",
    };
    for (const std::string& link : bad) {
        // A fresh fake for each link, so an empty call list means this open requested nothing.
        FakeCurl curl;
        const Page page = fetch_page(link);
        EXPECT_TRUE(curl.calls().empty()) << link;
        EXPECT_EQ(page.url, "via://" + link);
        // The error page has eight blocks, and the third quotes the link as given.
        ASSERT_EQ(page.blocks.size(), 8u);
        EXPECT_EQ(page.blocks[2].text, "Liên kết '" + link + "' không chứa địa chỉ trang web hợp lệ để mở.");
    }
}

}  // namespace
