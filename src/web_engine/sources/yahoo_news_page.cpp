/*
 * Makes the Yahoo News headline page from the site's RSS feed. yahoo_news_page fetches the feed
 * with curl, makes it valid UTF-8 and hands it to yahoo_news_page_from_feed. That function writes
 * the title and source blocks, then up to MAX_ITEMS numbered entries. An item is shown only when
 * it has a link and a non-empty cleaned title. When nothing follows the two header blocks, a
 * paragraph asks the reader to check the network.
 */
#include "web_engine/sources/yahoo_news_page.h"

#include <string>

#include "web_engine/curl_fetch.h"
#include "web_engine/page_blocks.h"
#include "web_engine/sources/feed_entries.h"
#include "web_engine/sources/rss_items.h"
#include "web_engine/text/text_utils.h"
#include "base/utf8.h"

namespace {

constexpr std::size_t MAX_ITEMS = 30;
constexpr const char* FEED_ADDRESS = "https://news.yahoo.com/rss/";

// A missing tag reads as empty text, so an item without a title is skipped and a missing
// description or date passes on as empty.
std::string tag_text(std::string_view item, std::string_view tag) { return xml_tag_text(item, tag).value_or(""); }

void append_items(std::string_view feed, std::vector<Block>& blocks) {
    std::size_t pos = 0;
    std::size_t shown = 0;
    // Skipped items count neither toward MAX_ITEMS nor toward the shown number; the loop also ends
    // when next_rss_item finds no further item.
    while (shown < MAX_ITEMS) {
        const auto item = next_rss_item(feed, pos);
        if (!item) break;
        std::string link = xml_tag_address(*item, "link").value_or("");
        if (link.empty()) continue;
        // Feeds escape markup inside titles and descriptions: the first cleaning decodes it,
        // the second removes it.
        std::string title = clean_text(tag_text(*item, "title"));
        if (title.empty()) continue;
        FeedEntry entry{std::move(title), std::move(link), clean_text(tag_text(*item, "description")), tag_text(*item, "pubDate")};
        append_feed_entry(blocks, ++shown, std::move(entry), "Yahoo News • ");
    }
}

}  // namespace

Page yahoo_news_page_from_feed(std::optional<std::string_view> feed) {
    Page page;
    page.title = "Yahoo News • Tin tức Quốc tế";
    page.url = "https://news.yahoo.com";
    page.site = "yahoo.com";
    page.blocks.push_back(text_block(BlockKind::Title, "Yahoo News • Tin tức Quốc tế & Thời sự"));
    page.blocks.push_back(text_block(BlockKind::Meta, "Nguồn tin: Yahoo News RSS Feed • Toàn cầu"));
    if (feed) append_items(*feed, page.blocks);
    // Fewer than three blocks means only the title and meta were written: the feed was absent or
    // empty, or it held no usable item.
    if (page.blocks.size() < 3) {
        page.blocks.push_back(text_block(
            BlockKind::Paragraph,
            "Không thể tải nguồn cấp tin tức từ Yahoo News. Vui lòng kiểm tra lại kết nối mạng."));
    }
    return page;
}

Page yahoo_news_page() {
    const auto run = capture_url({"-k", "-sL", "-m", "8", "-A", BROWSER_USER_AGENT}, FEED_ADDRESS);
    if (!run) return yahoo_news_page_from_feed(std::nullopt);
    // The output is used even when curl reported a failure; empty output gives no items and so the
    // notice paragraph.
    const std::string feed = to_valid_utf8(run->output);
    return yahoo_news_page_from_feed(feed);
}
