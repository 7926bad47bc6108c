/*
 * Builds a Page of Bing News headlines for a query. It fetches the RSS search feed with an
 * 8-second limit and adds up to 30 usable items as feed entries after two header blocks. A notice
 * paragraph is added when no entry was added.
 */
#include "web_engine/sources/bing_news_page.h"

#include <string>

#include "web_engine/page_blocks.h"
#include "web_engine/sources/feed_entries.h"

#include "web_engine/curl_fetch.h"
#include "web_engine/text/text_utils.h"
#include "base/utf8.h"

namespace {

constexpr std::size_t MAX_ITEMS = 30;

// Feed links often wrap the story's address in a redirect: "...?url=<encoded>&...".
std::string unwrap_link(const std::string& link) {
    const std::size_t marker = link.find("url=");
    if (marker == std::string::npos) return link;
    const std::size_t start = marker + 4;
    const std::size_t end = link.find('&', start);
    return address_text(
        url_decode(std::string_view(link).substr(start, end == std::string::npos ? std::string::npos : end - start)));
}

void add_items(std::string_view feed, std::vector<Block>& blocks) {
    std::size_t pos = 0;
    std::size_t counted = 0;
    // Only kept items are counted, so an item without a title or link neither uses up the limit
    // nor takes a number.
    while (counted < MAX_ITEMS) {
        const std::size_t open = feed.find("<item>", pos);
        if (open == std::string_view::npos) break;
        // 6 and 7 are the lengths of "<item>" and "</item>"; an unclosed item ends the scan.
        const std::size_t start = open + 6;
        const std::size_t close = feed.find("</item>", start);
        if (close == std::string_view::npos) break;
        const std::string_view item = feed.substr(start, close - start);
        pos = close + 7;

        std::string title = clean_text(xml_tag_text(item, "title").value_or(""));
        std::string link = unwrap_link(xml_tag_address(item, "link").value_or(""));
        std::string description = clean_text(xml_tag_text(item, "description").value_or(""));
        std::string date = xml_tag_text(item, "pubDate").value_or("");
        if (title.empty() || link.empty()) continue;

        FeedEntry entry{std::move(title), std::move(link), std::move(description), std::move(date)};
        append_feed_entry(blocks, ++counted, std::move(entry), "Nguồn: Bing News • ");
    }
}

}  // namespace

Page bing_news_page(std::string_view query) {
    const std::string feed_url =
        "https://www.bing.com/news/search?q=" + url_encode(query) + "&format=rss";
    // The default query is shown under a Vietnamese label instead of its own text.
    const std::string shown = query == BING_DEFAULT_QUERY ? "Tin tức Việt Nam" : std::string(query);

    Page page;
    page.title = "Bing News Việt Nam";
    page.url = std::string(BING_NEWS_FRONT_PAGE);
    page.site = "bing.com";
    page.blocks.push_back(text_block(BlockKind::Title, "Bing News • " + shown));
    page.blocks.push_back(text_block(BlockKind::Meta, "Tin tức tổng hợp • Microsoft Bing (Tiếng Việt)"));

    const auto run = capture_url({"-k", "-sL", "-m", "8", "-A", BROWSER_USER_AGENT}, feed_url);
    if (run) add_items(to_valid_utf8(run->output), page.blocks);
    // Fewer than three blocks means the fetch failed or no feed entry added a block after the two
    // header blocks.
    if (page.blocks.size() < 3) {
        page.blocks.push_back(text_block(
            BlockKind::Paragraph,
            "Không thể tải nguồn cấp tin tức từ Bing. Vui lòng kiểm tra lại kết nối mạng."));
    }
    return page;
}
