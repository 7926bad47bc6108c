// A 10 MB answer, as a misbehaving server or a captive portal might send, is read within each
// page's limits.
#include <gtest/gtest.h>

#include <string>

#include "web_engine/sources/duckduckgo_page.h"
#include "web_engine/sources/google_page.h"
#include "web_engine/sources/headlines.h"
#include "web_engine/sources/wikipedia_page.h"
#include "web_engine/sources/yahoo_news_page.h"

namespace {

constexpr std::size_t TEN_MB = 10u << 20;

std::string times(int n, const std::string& entry) {
    std::string out;
    for (int i = 0; i < n; ++i) out += entry;
    return out;
}

TEST(LargeAnswers, TenMegabytesStayWithinEachPagesLimits) {
    // One answer that is both a feed and a result page, padded to 10 MB.
    std::string markup = "<rss><channel>" + times(40, "<item><title>Tin</title><link>https://a/</link></item>") +
                         times(20, "<tr><td><a href=\"https://a/\" class='result-link'>A</a></td></tr>");
    markup.append(TEN_MB, ' ');
    markup += "</channel></rss>";
    EXPECT_EQ(read_news_results(markup).size(), 12u);
    EXPECT_EQ(yahoo_news_page_from_feed(markup).blocks.size(), 32u);
    EXPECT_EQ(read_headline_items(markup, "VnExpress").size(), 3u);
    EXPECT_EQ(read_lite_results(markup).size(), 12u);

    // An article whose extract is 10 MB long. (Reading JSON is the same for every JSON page;
    // one such parse keeps this test quick.)
    std::string json = R"({"query":{"pages":{"1":{"title":"T","extract":")" + times(200, "Dòng\\n");
    json.append(TEN_MB, 'x');
    json += R"("}}}})";
    const auto wiki = wikipedia_page_from_answer(json, "T", "vi.wikipedia.org");
    ASSERT_TRUE(wiki);
    EXPECT_EQ(wiki->blocks.size(), 124u);
}

}  // namespace
