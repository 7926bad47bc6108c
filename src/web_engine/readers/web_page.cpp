/*
 * Turns a fetched HTML body into a Page by trying readers in a fixed order. An empty body gives
 * the error page; otherwise it tries a news feed, embedded page data, the first JSON-LD article,
 * and finally the HTML readers, which choose between a listing and an article. The address gets
 * https when it has no scheme, and the site is its host part; both go to every reader. The
 * article-sign test decides whether the listing reader is tried at all.
 */
#include "web_engine/readers/web_page.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "web_engine/readers/article_reader.h"
#include "web_engine/readers/article_scanner.h"
#include "web_engine/json_members.h"
#include "web_engine/curl_fetch.h"
#include "web_engine/error_page.h"
#include "web_engine/text/html_search.h"
#include "web_engine/readers/listing_extractor.h"
#include "web_engine/page_blocks.h"
#include "web_engine/readers/page_data.h"
#include "web_engine/readers/page_meta.h"
#include "web_engine/sources/news_feed.h"
#include "web_engine/text/text_utils.h"
#include "base/utf8.h"

namespace {

// Openings of common article-body containers, written in lower case because they are matched
// against the folded copy of the page.
constexpr std::array<std::string_view, 15> ARTICLE_HINT_MARKERS = {
    R"(class="fck_detail)",      R"(class="singular-content)", R"(class="detail-content)",
    R"(class="the-article-body)", R"(class="content-detail)",   R"(class="maincontent)",
    R"(id="maincontent)",        R"(itemprop="articlebody)",   R"(class="mw-parser-output)",
    R"(class="post-content)",    R"(class="entry-content)",    R"(class="article-body)",
    R"(class="article__body)",   R"(class="caas-body)",        R"(class="story-body)",
};

// Open Graph declarations that the page is an article, in both attribute orders; the last entry
// also matches other attribute names ending in og:type.
constexpr std::array<std::string_view, 4> OG_ARTICLE_MARKERS = {
    R"(property="og:type" content="article")",
    R"(content="article" property="og:type")",
    R"(name="og:type" content="article")",
    R"(og:type" content="article")",
};

// Both lists, for one pass over the page: any entry of either is a sign.
constexpr auto ARTICLE_SIGN_MARKERS = [] {
    std::array<std::string_view, ARTICLE_HINT_MARKERS.size() + OG_ARTICLE_MARKERS.size()> all{};
    std::copy(ARTICLE_HINT_MARKERS.begin(), ARTICLE_HINT_MARKERS.end(), all.begin());
    std::copy(OG_ARTICLE_MARKERS.begin(), OG_ARTICLE_MARKERS.end(), all.begin() + ARTICLE_HINT_MARKERS.size());
    return all;
}();

// JSON-LD bodies shorter than this many bytes are not taken as articles: a 300-byte body is
// rejected, a 301-byte one accepted.
constexpr std::size_t MIN_ARTICLE_BODY = 301;

std::string page_address(std::string_view url) {
    if (url.starts_with("http://") || url.starts_with("https://")) return std::string(url);
    return "https://" + std::string(url);
}

// Builds the result by appending the stretches between matches; each search resumes after the
// previous match, so occurrences never overlap.
std::string erase_all(std::string text, std::string_view part) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, pos)) {
        out.append(text, pos, at - pos);
        pos = at + part.size();
    }
    out.append(text, pos);
    return out;
}

std::string site_of(std::string_view address) {
    const std::string bare = erase_all(erase_all(std::string(address), "https://"), "http://");
    return bare.substr(0, bare.find('/'));
}

// The title member of a JSON-LD article: "headline", or "name" when there is no "headline".
std::optional<std::string> json_ld_title(const nlohmann::json& doc) {
    // A present but non-string "headline" yields nothing; it does not fall back to "name".
    const char* member = doc.contains("headline") ? "headline" : "name";
    const auto it = doc.find(member);
    if (it == doc.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<nlohmann::json> first_json_ld(std::string_view body) {
    // Only the first ld+json script is read: its text runs from the '>' after the marker to the
    // next "</script>" and is trimmed before parsing. Any missing piece gives nothing.
    const std::size_t marker = find_from(body, R"(type="application/ld+json")");
    if (marker == std::string_view::npos) return std::nullopt;
    const std::size_t gt = body.find('>', marker);
    if (gt == std::string_view::npos) return std::nullopt;
    const std::size_t close = find_from(body, "</script>", gt + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return parse_json_bounded(trim_unicode_space(body.substr(gt + 1, close - gt - 1)));
}

std::size_t count_occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    // Each search resumes after the end of the previous match, so the count is of non-overlapping
    // occurrences.
    for (std::size_t at = find_from(text, part); at != NOT_FOUND; at = find_from(text, part, at + part.size())) {
        ++count;
    }
    return count;
}

bool has_paragraph_article(std::string_view lowered) {
    // True when the first article element, up to the first "</article>" after its opening, holds
    // at least three "<p" openings.
    const std::size_t open = find_from(lowered, "<article");
    if (open == NOT_FOUND) return false;
    const std::size_t close = find_from(lowered, "</article>", open);
    if (close == NOT_FOUND) return false;
    return count_occurrences(lowered.substr(open, close - open), "<p") > 2;
}

// Reads the page with the readers that work on its HTML. Whatever they take from the whole page
// is taken first; then scripts and styles are removed from the page and its folded copy in
// place, and both readers work on that one shorter text.
Page extracted_page(std::string body, std::string folded, const std::string& address, const std::string& site) {
    // The whole-page view must be used before the strip below, which rewrites both body and
    // folded.
    const FoldedText whole{body, folded};
    std::optional<ListingHead> listing;
    // The listing reader is tried only when the page shows no article signs, and its head is taken
    // before scripts are removed.
    if (!has_article_signs(whole)) listing = listing_head(whole, address);
    // The article head is always read, so the article body can still follow when the listing gives
    // no content.
    ArticleHead article = article_head(whole, site, address);
    strip_scripts_styles_in_place(body, folded);
    const FoldedText text{body, folded};
    std::optional<ArticleContent> content;
    // A listing that produces content wins; otherwise the article reader builds the content from
    // its head.
    if (listing) content = listing_body(text, std::move(*listing), site, address);
    if (!content) content = article_body(text, std::move(article), site, address);
    Page page;
    page.title = std::move(content->title);
    page.url = address;
    page.site = site;
    page.blocks = std::move(content->blocks);
    return page;
}

}  // namespace

bool has_article_signs(FoldedText body) {
    // Matches the combined marker list against the folded text, then falls back to counting
    // paragraphs inside the first article element.
    return first_listed_marker(body.folded, ARTICLE_SIGN_MARKERS) || has_paragraph_article(body.folded);
}

bool has_article_signs(std::string_view body) {
    // Folds the body itself; the FoldedText overload reuses a folded copy the caller already
    // holds.
    const std::string folded = fold_ascii(body);
    return has_article_signs(FoldedText{body, folded});
}

std::optional<Page> json_ld_page(std::string_view body, std::string_view page_url, std::string_view site) {
    const auto doc = first_json_ld(body);
    if (!doc || !doc->is_object()) return std::nullopt;
    const auto title = json_ld_title(*doc);
    const auto article = doc->find("articleBody");
    // Both a title and a string articleBody are required before any block is built.
    if (!title || article == doc->end() || !article->is_string()) return std::nullopt;
    const std::string& text = article->get_ref<const std::string&>();
    if (text.size() < MIN_ARTICLE_BODY) return std::nullopt;

    Page page;
    // Site-name suffixes are removed first, so the heading and the image caption both use the
    // shortened title.
    page.title = strip_title_suffix(*title, site);
    page.url = std::string(page_url);
    page.site = std::string(site);
    page.blocks.push_back(text_block(BlockKind::Title, page.title));
    page.blocks.push_back(text_block(BlockKind::Meta, "Bài viết • " + page.site));
    std::optional<std::string> image;
    // An "image" member is used first and resolved against the page address; only when it is
    // missing is the lead image searched for in the HTML.
    if (const auto it = doc->find("image"); it != doc->end()) image = json_value_url(*it);
    if (image) {
        image = resolve_url(*image, page_url);  // stored addresses may be relative to the page
    } else {
        image = find_lead_image(body, page_url);
    }
    if (image) {
        page.blocks.push_back(image_block("Ảnh tiêu điểm • " + page.title, std::move(*image)));
    }
    // Bodies are stored with character references ("&nbsp;", "&#8217;"); a body of endless short
    // lines stops where the article reader would.
    std::size_t start = 0;
    // Lines are split at newlines, decoded, trimmed, and dropped when empty. For "a\nb" (size 3)
    // the pieces are [0,1) and [2,3), after which start is 4 and the loop ends. The block-count
    // test runs before each line, so reading stops once the page holds more than
    // ARTICLE_BLOCK_LIMIT blocks.
    while (start <= text.size() && page.blocks.size() <= ARTICLE_BLOCK_LIMIT) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string decoded = decode_character_references(std::string_view(text).substr(start, end - start));
        const std::string_view piece = trim_unicode_space(decoded);
        if (!piece.empty()) page.blocks.push_back(text_block(BlockKind::Paragraph, std::string(piece)));
        start = end + 1;
    }
    return page;
}

Page read_html_page(std::string body, std::string_view url) {
    const std::string address = page_address(url);
    const std::string site = site_of(address);
    // A body of only whitespace gives the error page for the url as given, not for the normalised
    // address.
    if (trim_unicode_space(body).empty()) return error_page(url);
    // Readers go from the most structured source down, and the first one that yields a page wins.
    if (is_news_feed(body)) return news_feed_page(body, address, site);
    if (auto page = page_data_page(body, address, site)) return std::move(*page);
    if (auto page = json_ld_page(body, address, site)) return std::move(*page);
    // Every case-blind search below reads this one folded copy.
    std::string folded = fold_ascii(body);
    return extracted_page(std::move(body), std::move(folded), address, site);
}

std::vector<std::string> page_request_options() {
    // Follows redirects, silences progress output and caps the whole transfer at 15 seconds.
    return {"-k", "-sL", "-m", "15", "-A", BROWSER_USER_AGENT, "-H", "Accept-Encoding: gzip"};
}

Page fetch_html_page(std::string_view url) {
    std::string body;
    {  // the raw answer goes as soon as it is read: it may be as large as the page
        auto run = capture_url(page_request_options(), page_address(url));
        // A failed fetch gives the error page; otherwise the text body goes on to read_html_page.
        if (!run) return error_page(url);
        body = take_body_text(std::move(run->output));
    }
    return read_html_page(std::move(body), url);
}
