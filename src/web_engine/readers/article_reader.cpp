/*
 * Turns an article page's HTML into blocks in two steps. article_head reads the title, description
 * and lead image from the whole page. article_body then picks a window of the script- and
 * style-free text and hands it to scan_article_window, after placing title, meta, lead-image and
 * description blocks first. Each FoldedText pairs a text with its ASCII-folded copy: positions are
 * found in the folded copy and used to slice the original, so the two must line up byte for byte.
 * article_reader runs both steps itself, stripping scripts and styles between them.
 */
#include "web_engine/readers/article_reader.h"

#include <array>

#include "web_engine/readers/article_scanner.h"
#include "web_engine/text/html_search.h"
#include "web_engine/page_blocks.h"
#include "web_engine/readers/page_meta.h"
#include "web_engine/text/text_case.h"
#include "web_engine/text/text_utils.h"
#include "base/utf8.h"
#include "web_engine/text_bounds.h"

namespace {

// The first entry found anywhere in the page decides, whatever its position.
constexpr std::array<std::string_view, 17> CONTENT_MARKERS = {
    "class=\"mw-parser-output", "id=\"mw-content-text",  "class=\"fck_detail",    "class=\"detail-content",
    "class=\"the-article-body", "class=\"singular-content", "class=\"maincontent", "id=\"maincontent",
    "class=\"content-detail",   "itemprop=\"articlebody", "class=\"post-content",  "class=\"entry-content",
    "class=\"article-body",     "class=\"article__body",  "class=\"caas-body",     "class=\"content-body",
    "class=\"story-body",
};

// A window opened at a content marker is cut to this many bytes, on a character boundary, so a
// marker with no clear end still gives a bounded scan.
constexpr std::size_t MARKER_WINDOW_BYTES = 120000;
// An article or main element of 400 bytes or fewer, closing tag included, is passed over for the
// next choice.
constexpr std::size_t MIN_ELEMENT_WINDOW_BYTES = 401;
// A meta description whose trimmed text is shorter than this is not shown as a paragraph.
constexpr std::size_t MIN_DESCRIPTION_BYTES = 26;

// A title's markup is read only this far: its text is cut to MAX_TITLE_BYTES anyway, and a
// 16 MB one would otherwise be cleaned and copied whole.
constexpr std::size_t TITLE_SOURCE_BYTES = 4 * MAX_TITLE_BYTES;

// Cleaned text between the end of the opening tag found at `open` and the closer, as far as a
// title is read; none when either is missing or the text is empty.
std::optional<std::string> element_text(std::string_view html, std::string_view folded, std::size_t text_start,
                                        std::string_view closer) {
    // The closer is searched case-blind in the folded copy, and the text between the opener and
    // the closer is taken from the original. It is cut to TITLE_SOURCE_BYTES before cleaning, so
    // at most that much is cleaned.
    const std::size_t close = find_from(folded, closer, text_start);
    if (close == NOT_FOUND) return std::nullopt;
    const std::string_view source = html.substr(text_start, close - text_start);
    std::string text = clean_text(source.substr(0, floor_char_boundary(source, TITLE_SOURCE_BYTES)));
    if (text.empty()) return std::nullopt;
    return text;
}

// Tried in order: an og:title or twitter:title meta, the first h1's text, the text of a plain
// <title> tag, and last a label built from the site name.
std::string raw_title(FoldedText html, std::string_view site) {
    if (auto meta = meta_content(html, {"og:title", "twitter:title"})) return std::move(*meta);
    const std::size_t h1 = find_from(html.folded, "<h1");
    if (h1 != NOT_FOUND) {
        // The h1's text starts just past the '>' that ends its opening tag, whatever attributes it
        // has.
        const std::size_t open_end = find_from(html.folded, ">", h1);
        if (open_end != NOT_FOUND) {
            if (auto text = element_text(html.text, html.folded, open_end + 1, "</h1>")) return std::move(*text);
        }
    }
    const std::size_t title = find_from(html.folded, "<title>");
    if (title != NOT_FOUND) {
        // The offset 7 is the length of "<title>", so the text starts right after the tag.
        if (auto text = element_text(html.text, html.folded, title + 7, "</title>")) return std::move(*text);
    }
    return "Bản đọc: " + std::string(site);
}

// An article or main element long enough to hold the story, closing tag included.
std::optional<std::string_view> element_window(FoldedText page, std::string_view open, std::string_view close) {
    // The closer is searched only after the opener. Example: an opener at 1000 and "</article>" at
    // 1300 give a length of 1310 - 1000 = 310, which is under 401, so no window.
    const std::size_t start = find_from(page.folded, open);
    if (start == NOT_FOUND) return std::nullopt;
    const std::size_t end = find_from(page.folded, close, start + open.size());
    if (end == NOT_FOUND) return std::nullopt;
    const std::size_t length = end + close.size() - start;
    if (length < MIN_ELEMENT_WINDOW_BYTES) return std::nullopt;
    return page.text.substr(start, length);
}

std::string_view content_window(FoldedText page) {
    if (const auto marker = first_listed_marker(page.folded, CONTENT_MARKERS)) {
        // rfind finds the '<' at or before the marker, so the window starts at the tag that holds
        // the marker's attribute. Without one, it starts at the marker itself.
        const std::size_t lt = page.folded.rfind('<', marker->at);
        const std::size_t start = lt == std::string::npos ? marker->at : lt;
        const std::string_view rest = page.text.substr(start);
        return rest.substr(0, floor_char_boundary(rest, MARKER_WINDOW_BYTES));
    }
    // Fallbacks when no marker is found: an article element, then a main element, then the whole
    // text.
    if (auto article = element_window(page, "<article", "</article>")) return *article;
    if (auto main = element_window(page, "<main", "</main>")) return *main;
    return page.text;
}

}  // namespace

ArticleHead article_head(FoldedText html, std::string_view site, std::string_view url) {
    ArticleHead head;
    // The title comes from the folded page and then has the site suffix stripped. The description
    // tries the three metas in the order listed.
    head.title = strip_title_suffix(raw_title(html, site), site);
    head.description = meta_content(html, {"og:description", "twitter:description", "description"});
    head.lead_image = find_lead_image(html, url);
    return head;
}

// The fixed blocks come first: Title, Meta, the lead image if any, and the description if it
// passes its tests. The scanned blocks follow them.
ArticleContent article_body(FoldedText text, ArticleHead head, std::string_view site, std::string_view url) {
    ArticleContent content;
    content.title = std::move(head.title);
    content.blocks.push_back(text_block(BlockKind::Title, content.title));
    content.blocks.push_back(text_block(BlockKind::Meta, "Bản đọc bài viết • " + std::string(site)));
    if (head.lead_image) {
        content.blocks.push_back(image_block("Ảnh tiêu điểm • " + content.title, std::move(*head.lead_image)));
    }
    if (head.description) {
        const std::string_view shown = trim_unicode_space(*head.description);
        // A description is shown only when its trimmed text is long enough and its lowered form
        // does not start with the listed phrase.
        if (shown.size() >= MIN_DESCRIPTION_BYTES && !lower_text(shown).starts_with("đọc báo")) {
            content.blocks.push_back(text_block(BlockKind::Paragraph, std::string(shown)));
        }
    }
    // The scanner gets the description as found, untrimmed, for its repeat test, and the title so
    // that headings equal to it are dropped.
    const ArticleScanContext context{content.title, std::move(head.description), url};
    scan_article_window(content_window(text), context, content.blocks);
    return content;
}

ArticleContent article_reader(std::string_view html, std::string_view site, std::string_view url) {
    const std::string folded = fold_ascii(html);
    // The head is read before stripping, because the metas and title it needs live in the whole
    // page. The stripped text and its folded copy are locals that stay alive until article_body
    // returns.
    ArticleHead head = article_head(FoldedText{html, folded}, site, url);
    const std::string text = strip_scripts_styles(html);
    const std::string text_folded = fold_ascii(text);
    return article_body(FoldedText{text, text_folded}, std::move(head), site, url);
}
