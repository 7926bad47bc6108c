/*
 * Tests reading results out of the DuckDuckGo lite page and the search page built from them.
 * read_lite_results scans raw HTML for the result-link marker, takes the address from the nearest
 * preceding anchor and reads a snippet from a fixed window after the title. The page tests run
 * fetch_page and duckduckgo_page against a fake curl that records every argument list and answers
 * with stored fixtures.
 */
#include "web_engine/sources/duckduckgo_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "block_lines.h"
#include "service_fixtures.h"
#include "support/fake_curl.h"
#include "web_engine/fetch_page.h"

namespace {

using Calls = std::vector<std::vector<std::string>>;

const std::string LITE = "https://lite.duckduckgo.com/lite/";

// The exact curl arguments expected for one search: a six-second limit, the handheld user agent,
// and the query posted form-encoded as q, so the text never lands in the URL itself. The query
// given here must already be trimmed.
std::vector<std::string> lite_call(const std::string& query) {
    return {"-k", "-sL", "-m", "6", "-A", "Mozilla/5.0 (Linux; Android 10; TrimUI)", LITE, "--data-urlencode",
            "q=" + query};
}

// Builds one result row the way the lite page writes it; the snippet row is added only when a
// snippet is given.
std::string result(const std::string& href, const std::string& title, const std::string& snippet = "") {
    std::string html = "<tr><td><a rel=\"nofollow\" href=\"" + href + "\" class='result-link'>" + title + "</a></td></tr>";
    if (!snippet.empty()) html += "<tr><td class='result-snippet'>" + snippet + "</td></tr>";
    return html;
}

// Flattens results to "title | url | snippet" so that a whole list compares in one expectation.
std::vector<std::string> lines(const std::vector<WebResult>& results) {
    std::vector<std::string> out;
    for (const auto& r : results) out.push_back(r.title + " | " + r.url + " | " + r.snippet);
    return out;
}

TEST(DuckDuckGoLite, MarkerScanRules) {
    struct Case {
        const char* name;
        std::string html;
        std::vector<std::string> want;
    };
    // With 970 filler bytes, the 4 bytes of "</a>", the filler, "<td " and the 22 bytes of
    // class='result-snippet' add up to exactly 1000, so one more filler byte pushes the marker's
    // end out of the window. Entities are decoded in both title and address. A result missing its
    // closing quote, '>' or "</a>" yields nothing at all.
    const Case cases[] = {
        {"no anchor before the marker", "<p class='result-link'>A</a>" + result("https://b", "B"), {"B | https://b | "}},
        {"no href between the anchor and the marker",
         "<a name=\"x\" class='result-link'>A</a> href=\"https://late\"" + result("https://b", "B"), {"B | https://b | "}},
        {"the last anchor before the marker may be an earlier one",
         "<a href=\"https://first\">one</a><span class='result-link'>Two</a>", {"Two | https://first | "}},
        {"a link text that cleans to nothing is dropped",
         result("https://a", "<b> </b>", "lost") + result("https://b", "B", "kept"), {"B | https://b | kept"}},
        {"an empty address is dropped", result("", "A") + result("https://b", "B"), {"B | https://b | "}},
        {"the address means what the page wrote", result("https://a/?x=1&amp;y=2&#38;z=3", "A &amp; B"),
         {"A & B | https://a/?x=1&y=2&z=3 | "}},
        // The marker's last byte at the window's last byte (1000 bytes from the title's "</a>"),
        // then one byte further.
        {"a snippet marker ending the window is read",
         "<a href=\"https://a\" class='result-link'>A</a>" + std::string(970, 'x') + "<td class='result-snippet'>near</td>",
         {"A | https://a | near"}},
        {"a snippet marker past the window is not seen",
         "<a href=\"https://a\" class='result-link'>A</a>" + std::string(971, 'x') + "<td class='result-snippet'>late</td>",
         {"A | https://a | "}},
        {"a snippet without its closing cell is empty",
         "<a href=\"https://a\" class='result-link'>A</a><td class='result-snippet'>open", {"A | https://a | "}},
        {"no closing quote, '>' or closing anchor leaves nothing",
         "<a href=\"https://a class='result-link'", {}},
        {"a link without its closing anchor", "<a href=\"https://a\" class='result-link'>A", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(lines(read_lite_results(c.html)), c.want) << c.name;
}

TEST(DuckDuckGoLite, StopsAtTwelveResults) {
    std::string html;
    for (int i = 1; i <= 13; ++i) html += result("https://r/" + std::to_string(i), "R" + std::to_string(i));
    // Thirteen rows go in and twelve come out. The cap keeps the earliest rows, so the last one
    // kept is number 12.
    const auto results = read_lite_results(html);
    ASSERT_EQ(results.size(), 12u);
    EXPECT_EQ(results.back().url, "https://r/12");
}

TEST(DuckDuckGoPage, ResultsFromARealAnswer) {
    FakeCurl curl;
    curl.respond(LITE, service_fixture("ddg_lite_pho.html"));
    // The "ddg:" route trims the query before posting it, while the page address joins the words
    // with '+' and leaves them unencoded.
    const Page page = fetch_page("ddg: phở bò ");
    EXPECT_EQ(curl.calls(), Calls{lite_call("phở bò")});
    EXPECT_EQ(page.title, "Search: phở bò");
    EXPECT_EQ(page.url, "https://duckduckgo.com/?q=phở+bò");
    EXPECT_EQ(page.site, "duckduckgo.com");
    const auto blocks = describe(page.blocks);
    // Two header blocks, title and meta, come before the blocks built from the fixture's results.
    ASSERT_EQ(blocks.size(), 2u + 4u + 3u);
    EXPECT_EQ(blocks[0], "T:Search: phở bò");
    EXPECT_EQ(blocks[1], "M:DuckDuckGo Privacy Search Results");
    EXPECT_EQ(blocks[4], "L:→ Phở – Wikipedia tiếng Việt -> https://vi.wikipedia.org/wiki/Ph%E1%BB%9F");
    EXPECT_EQ(blocks[8], "L:→ Vietnamese Beef Pho Recipe -> https://www.seriouseats.com/pho-recipe?utm_source=ddg&ref=lite");
}

TEST(DuckDuckGoPage, NothingFoundOpensTheEncyclopediaForTheQueryAsTyped) {
    const std::string wiki_vi = "https://vi.wikipedia.org/w/api.php";
    struct Case {
        const char* name;
        std::string answer;
    };
    // A title byte that is not UTF-8 leaves no usable result, which sends a second request to the
    // Vietnamese Wikipedia API.
    const Case cases[] = {
        {"an answer that is not UTF-8", result("https://a", "A\xFF")},
    };
    for (const auto& c : cases) {
        FakeCurl curl;
        curl.respond(LITE, c.answer);
        curl.respond_containing(wiki_vi, service_fixture("wikipedia_ha_noi.json"));
        const Page page = duckduckgo_page(" Hà Nội ");
        const auto calls = curl.calls();
        ASSERT_EQ(calls.size(), 2u) << c.name;
        // The lite call gets the trimmed query, while the offered search link "google: Hà Nội "
        // keeps the input's spaces after the prefix.
        EXPECT_EQ(calls[0], lite_call("Hà Nội"));
        EXPECT_EQ(page.title, "Hà Nội") << c.name;
        EXPECT_EQ(page.blocks.back().link, "https://tinhte.vn");
        EXPECT_EQ(page.blocks[page.blocks.size() - 2].link, "google: Hà Nội ");
    }
    FakeCurl curl;
    curl.make_missing();
    const Page page = duckduckgo_page("x");
    EXPECT_EQ(page.url, "via://x");
}

}  // namespace
