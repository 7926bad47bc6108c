// Any feed or result page goes through the RSS readers (news search, Yahoo News, headlines, a
// feed opened by its address) and the search result scanner without a crash, and their limits
// hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "web_engine/sources/duckduckgo_page.h"
#include "web_engine/sources/google_page.h"
#include "web_engine/sources/headlines.h"
#include "web_engine/sources/news_feed.h"
#include "web_engine/sources/yahoo_news_page.h"
#include "base/utf8.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    const std::string text = to_valid_utf8(raw);

    const auto news = read_news_results(text);
    require(news.size() <= 12);
    for (const auto& story : news) require(!story.title.empty() && !story.link.empty());

    const Page yahoo = yahoo_news_page_from_feed(text);
    require(yahoo.blocks.size() >= 3 && yahoo.blocks.size() <= 2 + 30 * 3);

    const auto headlines = read_headline_items(text, "Feed");
    require(headlines.size() <= 3);
    for (const auto& item : headlines) require(!item.title.empty() && !item.link.empty() && is_valid_utf8(item.meta));

    if (is_news_feed(text)) {
        const Page feed = news_feed_page(text, "https://x.vn/rss", "x.vn");
        require(feed.blocks.size() >= 3 && feed.blocks.size() <= 2 + 30 * 3);
        for (const Block& block : feed.blocks) {
            require(is_valid_utf8(block.text) && (!block.link || !block.link->empty()));
        }
    }

    const auto results = read_lite_results(raw);
    require(results.size() <= 12);
    for (const auto& r : results) require(!r.title.empty() && !r.url.empty());
    return 0;
}
