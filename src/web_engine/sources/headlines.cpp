#include "web_engine/sources/headlines.h"

#include <cstdio>
#include <optional>
#include <string>

#include "web_engine/curl_fetch.h"
#include "web_engine/sources/rss_items.h"
#include "web_engine/text/text_utils.h"
#include "base/utf8.h"

namespace {

constexpr std::size_t MAX_HEADLINES = 3;

struct HeadlineFeed {
    const char* address;
    const char* name;
};

constexpr HeadlineFeed HEADLINE_FEEDS[] = {
    {"https://vnexpress.net/rss/tin-moi-nhat.rss", "VnExpress"},
    {"https://tuoitre.vn/rss/tin-moi-nhat.rss", "Tuổi Trẻ"},
};

void log_line(const std::string& line) {
    const std::string text = line + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// The text between the first "<tag>" and the "</tag>" after it, exactly as written.
std::optional<std::string_view> element_text(std::string_view item, std::string_view tag) {
    const std::string open = "<" + std::string(tag) + ">";
    const std::string close = "</" + std::string(tag) + ">";
    const std::size_t start = item.find(open);
    if (start == std::string_view::npos) return std::nullopt;
    const std::size_t content = start + open.size();
    const std::size_t end = item.find(close, content);
    if (end == std::string_view::npos) return std::nullopt;
    return item.substr(content, end - content);
}

// Feeds wrap titles and links in character-data sections, sometimes with line breaks around
// them; the wrapper goes and so does the white space on both sides.
std::string_view without_cdata(std::string_view text) {
    constexpr std::string_view OPEN = "<![CDATA[";
    constexpr std::string_view CLOSE = "]]>";
    text = trim_unicode_space(text);
    if (text.size() >= OPEN.size() + CLOSE.size() && text.starts_with(OPEN) && text.ends_with(CLOSE)) {
        text = text.substr(OPEN.size(), text.size() - OPEN.size() - CLOSE.size());
    }
    return trim_unicode_space(text);
}

// How an ended child is usually described: its exit status, or the signal that ended it.
std::string exit_status_text(int status) {
    return status < 0 ? std::string("terminated by a signal") : "exit status: " + std::to_string(status);
}

std::optional<NewsItem> headline_from(std::string_view item, std::string_view feed_name) {
    const auto raw_title = element_text(item, "title");
    if (!raw_title) return std::nullopt;
    const auto raw_link = element_text(item, "link");
    if (!raw_link) return std::nullopt;
    // The link is element text like any other: "&amp;" in it is '&'.
    NewsItem news{clean_text(without_cdata(*raw_title)), headline_meta(element_text(item, "pubDate"), feed_name),
                  markup_address(*raw_link)};
    if (news.title.empty() || news.link.empty()) return std::nullopt;
    return news;
}

}  // namespace

std::string headline_meta(std::optional<std::string_view> published, std::string_view feed_name) {
    const std::string name(feed_name);
    const std::string_view date = published ? trim_unicode_space(*published) : std::string_view{};
    const std::size_t colon = date.find(':');
    if (colon == std::string_view::npos) return "Tin mới • " + name;
    if (colon < 2) return "Tin nóng • " + name;
    // The five bytes around the first ':' are normally HH:MM. When they run past the end of
    // the date or cut a character, there is no time to show.
    const std::size_t start = colon - 2;
    const std::size_t end = colon + 3;
    if (end > date.size() || floor_char_boundary(date, start) != start || floor_char_boundary(date, end) != end) {
        return "Tin mới • " + name;
    }
    return "Cập nhật " + std::string(date.substr(start, end - start)) + " • " + name;
}

std::vector<NewsItem> read_headline_items(std::string_view feed, std::string_view feed_name) {
    std::vector<NewsItem> items;
    std::size_t pos = 0;
    while (items.size() < MAX_HEADLINES) {
        const auto item = next_rss_item(feed, pos);
        if (!item) break;
        if (auto news = headline_from(*item, feed_name)) items.push_back(std::move(*news));
    }
    return items;
}

std::vector<NewsItem> fetch_headlines() {
    for (const HeadlineFeed& feed : HEADLINE_FEEDS) {
        log_line(std::string("[News] Fetching RSS feed: ") + feed.address);
        const auto run =
            capture_url({"-k", "-sL", "--max-time", "5", "-A", BROWSER_USER_AGENT}, feed.address);
        if (!run) {
            log_line("[News] Curl execution error: " + run.error);
            continue;
        }
        log_line("[News] Curl status: " + exit_status_text(run->status) + ", len: " + std::to_string(run->output.size()));
        if (run->status != 0) continue;
        std::vector<NewsItem> items = read_headline_items(body_text(run->output), feed.name);
        log_line("[News] Parsed " + std::to_string(items.size()) + " items from " + feed.name);
        if (!items.empty()) return items;
    }
    return {};
}
