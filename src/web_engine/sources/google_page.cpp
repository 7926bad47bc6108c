/*
 * Builds the Google search page from three fetches: the suggestion service's JSON, the news search
 * RSS feed and the DuckDuckGo lite web results. google_search_page trims the query and runs curl
 * for suggestions and news. Each list stays empty when its run fails, and duckduckgo_lite_search
 * supplies the web list. google_page_from then lays out news, web results and related searches,
 * adding a Wikipedia link when all three are empty. The readers take text only and never touch the
 * network.
 */
#include "web_engine/sources/google_page.h"

#include "web_engine/curl_fetch.h"
#include "web_engine/json_members.h"
#include "web_engine/page_blocks.h"
#include "web_engine/sources/duckduckgo_page.h"
#include "web_engine/sources/rss_items.h"
#include "web_engine/text/html_search.h"
#include "web_engine/text/text_utils.h"
#include "base/utf8.h"

namespace {

using json = nlohmann::json;

// Bounds the index into the candidate list, not the number kept: skipped candidates still use a
// place, so a list whose first entry repeats the query yields at most 5.
constexpr std::size_t MAX_CANDIDATES = 6;
constexpr std::size_t MAX_NEWS = 12;
// For a publication text of the form "Tue, DD Mon YYYY HH:MM:SS GMT", the three words after the
// comma, "DD Mon YYYY", are kept.
constexpr std::size_t DATE_WORDS = 3;  // day, month, year

// The query is percent-encoded; hl and gl ask for Vietnamese-language, Vietnam-region answers.
std::string suggestions_address(std::string_view q) {
    return "https://suggestqueries.google.com/complete/search?client=chrome&q=" + url_encode(q) + "&hl=vi&gl=vn";
}

std::string news_address(std::string_view q) {
    return "https://news.google.com/rss/search?q=" + url_encode(q) + "&hl=vi&gl=VN&ceid=VN:vi";
}

// Descriptions are matched to candidates by index; a missing list, a short list or a non-string
// entry gives an empty text, which read_suggestions shows as no description.
std::string description_at(const json* descriptions, std::size_t i) {
    if (descriptions == nullptr || i >= descriptions->size()) return {};
    const json& d = (*descriptions)[i];
    return d.is_string() ? d.get<std::string>() : std::string();
}

}  // namespace

std::vector<SearchSuggestion> read_suggestions(std::string_view answer, std::string_view q) {
    const auto value = parse_json_answer(answer);
    // The answer must be an array whose second element is the candidate array; a third array, when
    // present, holds the descriptions.
    if (!value || !value->is_array() || value->size() < 2 || !(*value)[1].is_array()) return {};
    const json& candidates = (*value)[1];
    const json* descriptions = value->size() > 2 && (*value)[2].is_array() ? &(*value)[2] : nullptr;

    std::vector<SearchSuggestion> out;
    for (std::size_t i = 0; i < candidates.size() && i < MAX_CANDIDATES; ++i) {
        if (!candidates[i].is_string()) continue;
        const std::string& c = candidates[i].get_ref<const std::string&>();
        // The query is matched byte for byte, so only an exact repeat of the trimmed query is
        // dropped.
        if (c.empty() || c == q) continue;
        const std::string d = description_at(descriptions, i);
        // For example, candidate "abc" with description "x" becomes "→ abc (x)", and without one
        // just "→ abc".
        std::string text = d.empty() ? "→ " + c : "→ " + c + " (" + d + ")";
        // A candidate that is itself an address links straight to it; any other becomes a
        // "google:" link, which runs a new search.
        const bool address = c.starts_with("http://") || c.starts_with("https://");
        out.push_back(SearchSuggestion{std::move(text), address ? c : "google:" + c});
    }
    return out;
}

std::string news_date(std::string_view published) {
    const std::size_t comma = published.find(", ");
    // A text without ", " (not of the RFC 822 form) is shown as written, so an empty text stays
    // empty.
    if (comma == std::string_view::npos) return std::string(published);
    std::string_view rest = published.substr(comma + 2);
    std::string date;
    for (std::size_t n = 0; n < DATE_WORDS; ++n) {
        // Trimming before each word skips the space left after the previous one; a text with fewer
        // than three words gives only those it has.
        rest = trim_unicode_space(rest);
        if (rest.empty()) break;
        const std::string_view word = first_word(rest);
        if (!date.empty()) date += ' ';
        date += word;
        rest.remove_prefix(word.size());
    }
    return date;
}

// Items without a link or title are skipped and do not count against MAX_NEWS; reading stops when
// next_rss_item finds no further item.
std::vector<NewsResult> read_news_results(std::string_view feed) {
    std::vector<NewsResult> out;
    std::size_t pos = 0;
    while (out.size() < MAX_NEWS) {
        const auto item = next_rss_item(feed, pos);
        if (!item) break;
        // The link first: it is the cheapest to read and the commonest reason to skip an item.
        std::string link = xml_tag_address(*item, "link").value_or("");
        if (link.empty()) continue;
        std::string title = xml_tag_text(*item, "title").value_or("");
        if (title.empty()) continue;
        // A missing source falls back to a fixed name; a missing pubDate gives an empty date, and
        // the meta line then shows the source alone.
        out.push_back(NewsResult{std::move(title), std::move(link),
                                 xml_tag_text(*item, "source").value_or("Google Tin tức"),
                                 news_date(xml_tag_text(*item, "pubDate").value_or(""))});
    }
    return out;
}

Page google_page_from(std::string_view q, const std::vector<SearchSuggestion>& suggestions,
                      const std::vector<NewsResult>& news, const std::vector<WebResult>& web) {
    const std::string query(q);
    Page page;
    page.title = "Google: " + query;
    // Spaces become '+' here rather than being percent-encoded as in the fetch addresses.
    page.url = "https://www.google.com.vn/search?q=" + spaces_to_plus(query);
    page.site = "google.com.vn";
    page.blocks.push_back(text_block(BlockKind::Title, page.title));
    page.blocks.push_back(
        text_block(BlockKind::Meta, "Google Tìm kiếm & Tin tức • Bản địa hóa Việt Nam (hl=vi, gl=vn)"));

    if (!news.empty()) {
        page.blocks.push_back(text_block(BlockKind::Heading, "Tin tức & Bài viết nổi bật (Google Việt Nam)"));
        for (const NewsResult& story : news) {
            page.blocks.push_back(link_block(story.title, story.link));
            const std::string meta =
                story.date.empty() ? "Nguồn: " + story.source : "Nguồn: " + story.source + " • " + story.date;
            page.blocks.push_back(text_block(BlockKind::Meta, meta));
        }
    }
    if (!web.empty()) {
        page.blocks.push_back(text_block(BlockKind::Heading, "Kết quả Web & Liên kết thông tin"));
        append_web_results(web, page.blocks);
    }
    if (!suggestions.empty()) {
        page.blocks.push_back(text_block(BlockKind::Heading, "Tìm kiếm liên quan từ Google"));
        for (const SearchSuggestion& s : suggestions) page.blocks.push_back(link_block(s.text, s.link));
    }
    // Each non-empty list adds at least its heading, so fewer than three blocks means only the
    // title and meta exist, with all three sources empty.
    if (page.blocks.size() < 3) {
        page.blocks.push_back(text_block(BlockKind::Paragraph,
                                         "Không tìm thấy kết quả trực tiếp cho '" + query +
                                             "'. Bạn có thể tra cứu bách khoa toàn thư hoặc thử lại."));
        page.blocks.push_back(link_block("Tra cứu '" + query + "' trên Wikipedia Tiếng Việt", "wiki:" + query));
    }
    return page;
}

Page google_search_page(std::string_view query) {
    // The trimmed query is used for both fetches, the web search, the self-match filter in
    // read_suggestions and the page text.
    const std::string q(trim_unicode_space(query));
    std::vector<SearchSuggestion> suggestions;
    // "-m" is curl's time limit in seconds; a failed run leaves suggestions empty.
    if (const auto run = capture_url({"-k", "-sL", "-m", "5", "-A", BROWSER_USER_AGENT}, suggestions_address(q))) {
        suggestions = read_suggestions(run->output, q);
    }
    std::vector<NewsResult> news;
    if (const auto run = capture_url({"-k", "-sL", "-m", "6", "-A", BROWSER_USER_AGENT}, news_address(q))) {
        // Only the news feed is made valid UTF-8 before reading.
        news = read_news_results(to_valid_utf8(run->output));
    }
    const std::vector<WebResult> web = duckduckgo_lite_search(q);
    return google_page_from(q, suggestions, news, web);
}
