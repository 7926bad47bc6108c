/*
 * Turns a front page or section page into a numbered headline list. listing_extractor reads the
 * meta title and lead picture from the whole page, then strips scripts and styles, and
 * listing_body cuts the rest into candidate segments. From each segment it takes a headline link
 * from a heading or a plain anchor, then a summary paragraph and a picture. Searches run on an
 * ASCII-lowered copy, whose positions match the original because lowering ASCII keeps every byte
 * length. Values are cut from the original so their case is kept. Fewer than three distinct
 * entries means the page is no listing.
 */
#include "web_engine/readers/listing_extractor.h"

#include <array>
#include <unordered_set>

#include "web_engine/text/html_search.h"
#include "web_engine/readers/listing_segments.h"
#include "web_engine/page_blocks.h"
#include "web_engine/readers/page_meta.h"
#include "web_engine/text/text_case.h"
#include "web_engine/text/text_utils.h"
#include "base/utf8.h"
#include "web_engine/text_bounds.h"
#include "web_engine/text_bounds.h"

namespace {

// One headline of the list; summary and image stay empty when the segment gives no usable
// paragraph or picture.
struct ListingItem {
    std::string title;
    std::string link;
    std::optional<std::string> summary;
    std::optional<std::string> image;
};

struct SiteTitle {
    std::string_view word;
    std::string_view title;
};

constexpr std::array<std::string_view, 4> LISTING_HEADING_TAGS = {"<h1", "<h2", "<h3", "<h4"};
constexpr std::array<std::string_view, 4> SUMMARY_KEYS = {"description", "sapo", "lead", "summary"};
constexpr std::array<std::string_view, 4> IMAGE_SOURCE_ATTRIBUTES = {"data-src=", "data-original=",
                                                                     "data-srcset=", "src="};
constexpr std::array<std::string_view, 5> ACCEPTED_IMAGE_PARTS = {".jpg", ".jpeg", ".png", ".webp", "/thumb"};
// Fixed page titles chosen by a word found in the site name, checked in table order; a match wins
// over any title the page gives.
constexpr std::array<SiteTitle, 8> SITE_TITLES = {{
    {"vnexpress", "Báo VnExpress • Tin tức nóng 24h"},
    {"dantri", "Báo Dân Trí • Tin tức & Đời sống"},
    {"tuoitre", "Báo Tuổi Trẻ • Tin nhanh & Bình luận"},
    {"thanhnien", "Báo Thanh Niên • Tin tức & Xã hội"},
    {"baomoi", "Báo Mới • Tin nóng tổng hợp 24/7"},
    {"vietnamnet", "Báo VietNamNet • Tin tức thời sự & xã hội"},
    {"bing", "Bing News • Tin tức Việt Nam"},
    {"yahoo", "Yahoo News • Tin tức quốc tế & thời sự"},
}};

// The byte minimums below count UTF-8 bytes, so a title with accented letters reaches 11 bytes in
// fewer characters.
constexpr std::size_t MAX_ENTRIES = 35;
constexpr std::size_t MIN_ENTRIES = 3;
constexpr std::size_t MIN_TITLE_BYTES = 11;
constexpr std::size_t MIN_SUMMARY_BYTES = 16;
constexpr std::size_t MIN_PAGE_TITLE_BYTES = 4;

// Searches of one segment: positions are positions in the whole text.
struct SegmentView {
    std::string_view text;
    std::string_view folded;  // text with ASCII lowered
    std::size_t start;
    std::size_t end;

    // Searches only below end, so a match never runs past the segment, yet the result is a
    // position in the whole text; callers pass start or a later position as from.
    std::size_t find(std::string_view needle, std::size_t from) const {
        const std::size_t at = find_from(folded.substr(0, end), needle, from);
        return at;
    }
};

// Script text caught in a tag is no headline.
bool is_title_text(std::string_view title) {
    return title.size() >= MIN_TITLE_BYTES && !title.starts_with('{') && !title.starts_with("function");
}

// Finds href= in the lowered element so the attribute's case does not matter, then reads the value
// from the original at the same offset plus the five bytes of "href=".
std::optional<std::string> href_value(std::string_view element, std::string_view folded_element, std::size_t from) {
    const std::size_t href = folded_element.find("href=", from);
    if (href == std::string_view::npos) return std::nullopt;
    return attribute_address(attribute_value(element, href + 5));
}

struct TitleLink {
    std::string title;
    std::string link;
};

// Tries h1, then h2, h3 and h4 over the whole segment, so an h1 anywhere beats an earlier h2.
// Within one level it takes the first heading that holds an anchor with an href, whose text passes
// is_title_text and whose href is followable. The title is the cleaned text of the whole heading,
// not only the anchor.
std::optional<TitleLink> heading_entry(const SegmentView& seg, std::string_view page_url) {
    for (const auto tag : LISTING_HEADING_TAGS) {
        // Built from the level digit: "<h2" gives "</h2>".
        const std::string closer = "</h" + std::string(1, tag.back()) + ">";
        std::size_t pos = seg.start;
        while (true) {
            const std::size_t open = seg.find(tag, pos);
            if (open == NOT_FOUND) break;
            const std::size_t close = seg.find(closer, open + tag.size());
            if (close == NOT_FOUND) break;
            pos = close + closer.size();
            const std::string_view element = seg.text.substr(open, pos - open);
            const std::string_view folded = seg.folded.substr(open, pos - open);
            const std::size_t anchor = folded.find("<a ");
            if (anchor == std::string_view::npos) continue;
            const auto href = href_value(element, folded, anchor + 3);
            if (!href) continue;
            std::string title = clean_text(element);
            if (!is_title_text(title) || !is_followable_href(*href)) continue;
            return TitleLink{std::move(title), bounded_link(*href, page_url)};
        }
    }
    return std::nullopt;
}

std::optional<TitleLink> plain_link_entry(const SegmentView& seg, std::string_view page_url) {
    std::size_t pos = seg.start;
    while (true) {
        const std::size_t open = seg.find("<a ", pos);
        if (open == NOT_FOUND) return std::nullopt;
        const std::size_t close = seg.find("</a>", open + 3);
        if (close == NOT_FOUND) return std::nullopt;
        pos = close + 4;
        const std::string_view element = seg.text.substr(open, pos - open);
        const std::string_view folded = seg.folded.substr(open, pos - open);
        // href= is sought from the start of the element, in the tag and the inner text alike.
        const auto href = href_value(element, folded, 0);
        if (!href) continue;
        std::string title;
        // A quoted title attribute is preferred; when it is missing, unquoted or too short, the
        // anchor's cleaned text is tried instead.
        const std::size_t title_attr = folded.find("title=");
        if (title_attr != std::string_view::npos && title_attr + 6 < element.size() &&
            (element[title_attr + 6] == '"' || element[title_attr + 6] == '\'')) {
            title = clean_text(attribute_value(element, title_attr + 6));
        }
        if (!is_title_text(title)) title = clean_text(element);
        if (!is_title_text(title) || !is_followable_href(*href)) continue;
        return TitleLink{std::move(title), bounded_link(*href, page_url)};
    }
}

// Only the first occurrence of each key counts, keys in order. The paragraph taken is the last
// "<p" before it, so in <p class="sapo">…</p> the key sits inside the tag and its own paragraph is
// read up to "</p>". A summary under 16 bytes or equal to the title moves on to the next key.
std::optional<std::string> segment_summary(const SegmentView& seg, std::string_view title) {
    for (const auto key : SUMMARY_KEYS) {
        const std::size_t at = seg.find(key, seg.start);
        if (at == NOT_FOUND) continue;
        const std::size_t p = seg.folded.substr(seg.start, at - seg.start).rfind("<p");
        if (p == std::string_view::npos) continue;
        const std::size_t open = seg.start + p;
        const std::size_t close = seg.find("</p>", open + 2);
        if (close == NOT_FOUND) continue;
        std::string summary = clean_text(seg.text.substr(open, close + 4 - open));
        if (summary.size() >= MIN_SUMMARY_BYTES && summary != title) return summary;
    }
    return std::nullopt;
}

// Only the first img tag of the segment is read. Its data- attributes are tried before src;
// data:image values and .svg files are passed over. A value is kept only when it holds one of
// ACCEPTED_IMAGE_PARTS, and is then resolved against the page address.
std::optional<std::string> segment_image(const SegmentView& seg, std::string_view page_url) {
    const std::size_t img = seg.find("<img ", seg.start);
    if (img == NOT_FOUND) return std::nullopt;
    const std::size_t gt = seg.find(">", img);
    // With no '>' inside the segment, the tag runs to the segment end.
    const std::size_t tag_end = gt == NOT_FOUND ? seg.end : gt;
    const std::string_view tag = seg.text.substr(img, tag_end - img);
    const std::string_view folded = seg.folded.substr(img, tag_end - img);
    for (const auto key : IMAGE_SOURCE_ATTRIBUTES) {
        const std::size_t at = folded.find(key);
        if (at == std::string_view::npos) continue;
        const std::string word = picture_source(key, attribute_value(tag, at + key.size()));
        if (word.size() >= 10 && word.starts_with("data:image")) continue;
        if (word.size() >= 4 && word.ends_with(".svg")) continue;
        for (const auto part : ACCEPTED_IMAGE_PARTS) {
            if (word.find(part) != std::string_view::npos) return resolve_url(word, page_url);
        }
    }
    return std::nullopt;
}

std::string_view without_trailing_slashes(std::string_view text) {
    while (text.ends_with('/')) text.remove_suffix(1);
    return text;
}

// Stops once 35 entries are kept. Links are compared without trailing slashes. A link that differs
// from the page address only by such slashes is dropped. "/a/b/" after "/a/b" counts as a repeat.
// The stored link keeps its slashes.
std::vector<ListingItem> read_entries(std::string_view text, std::string_view folded, std::string_view page_url) {
    std::vector<ListingItem> items;
    std::unordered_set<std::string> seen;
    const std::string_view page = without_trailing_slashes(page_url);
    for (const auto& segment : listing_segments(folded)) {
        if (items.size() >= MAX_ENTRIES) break;
        const SegmentView seg{text, folded, segment.start, segment.end};
        auto entry = heading_entry(seg, page_url);
        if (!entry) entry = plain_link_entry(seg, page_url);
        if (!entry) continue;
        const std::string_view link = without_trailing_slashes(entry->link);
        if (link == page || !seen.insert(std::string(link)).second) continue;
        ListingItem item{std::move(entry->title), std::move(entry->link), std::nullopt, std::nullopt};
        item.summary = segment_summary(seg, item.title);
        item.image = segment_image(seg, page_url);
        items.push_back(std::move(item));
    }
    return items;
}

// A site word from SITE_TITLES returns its fixed title at once. Otherwise it uses the meta title
// or, failing that, the cleaned first <title> element, and cuts a trailing separator with a
// site-name part. A result under 4 bytes, or equal to the site name in any case, gives the
// fallback "Báo <site>".
std::string page_title(std::optional<std::string> title, FoldedText text, std::string_view site) {
    const std::string fallback = "Báo " + std::string(site);
    for (const auto& row : SITE_TITLES) {
        if (site.find(row.word) != std::string_view::npos) return std::string(row.title);
    }
    if (!title) {
        const std::size_t open = find_from(text.folded, "<title>");
        const std::size_t close = open == NOT_FOUND ? NOT_FOUND : find_from(text.folded, "</title>", open + 7);
        if (close != NOT_FOUND) {
            // open + 7 skips the seven bytes of "<title>"; an element that cleans to nothing
            // leaves title unset.
            std::string cleaned(trim_unicode_space(clean_text(text.text.substr(open + 7, close - open - 7))));
            if (!cleaned.empty()) title = std::move(cleaned);
        }
    }
    // The fallback is cut like any other title: a site may itself end in a separator and a
    // site-name word.
    std::string stripped = strip_title_suffix(title ? *title : fallback, site);
    if (stripped.size() < MIN_PAGE_TITLE_BYTES || lower_text(stripped) == lower_text(site)) return fallback;
    return stripped;
}

}  // namespace

ListingHead listing_head(FoldedText html, std::string_view url) {
    // Keys are tried in order, so og:site_name is taken before og:title and twitter:title.
    return ListingHead{meta_content(html, {"og:site_name", "og:title", "twitter:title"}), find_lead_image(html, url)};
}

std::optional<ArticleContent> listing_body(FoldedText text, ListingHead head, std::string_view site,
                                           std::string_view url) {
    std::vector<ListingItem> items = read_entries(text.text, text.folded, url);
    if (items.size() < MIN_ENTRIES) return std::nullopt;

    ArticleContent content;
    content.title = page_title(std::move(head.meta_title), text, site);
    content.blocks.push_back(text_block(BlockKind::Title, content.title));
    content.blocks.push_back(text_block(BlockKind::Meta, "Trang tin tức • " + std::to_string(items.size()) +
                                                             " bài viết mới nhất (" + std::string(site) + ")"));
    const auto& lead = head.lead_image;
    // Shown only when it differs from the first entry's picture, so the same image does not appear
    // twice in a row; a first entry without a picture never matches.
    if (lead && lead != items.front().image) {
        content.blocks.push_back(image_block("Ảnh tiêu điểm • " + content.title, *lead));
    }
    // Each entry gives its picture when it has one, then a link numbered from 1, then its summary
    // paragraph.
    for (std::size_t i = 0; i < items.size(); ++i) {
        ListingItem& item = items[i];
        if (item.image) content.blocks.push_back(image_block("Ảnh • " + item.title, std::move(*item.image)));
        content.blocks.push_back(link_block(std::to_string(i + 1) + ". " + item.title, std::move(item.link)));
        if (item.summary) content.blocks.push_back(text_block(BlockKind::Paragraph, std::move(*item.summary)));
    }
    return content;
}

std::optional<ArticleContent> listing_extractor(std::string_view html, std::string_view site, std::string_view url) {
    const std::string folded = fold_ascii(html);
    ListingHead head = listing_head(FoldedText{html, folded}, url);
    // Stripping changes positions, so the stripped text gets its own lowered copy.
    const std::string text = strip_scripts_styles(html);
    const std::string text_folded = fold_ascii(text);
    return listing_body(FoldedText{text, text_folded}, std::move(head), site, url);
}
