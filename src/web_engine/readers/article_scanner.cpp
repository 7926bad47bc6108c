/*
 * Walks an HTML window once and turns it into blocks as elements close: paragraphs, headings,
 * bullets, links, images and long loose text at closing divs. Scanner holds the shared state: the
 * text gathered since the last block, the current tag, the open p, heading and li flags, the depth
 * inside skipped elements, and the link waiting for its closing tag. scan_article_window copies
 * runs of text and tag characters into it and calls handle_tag at each '>'. handle_tag either
 * tracks skipping, sets a flag or calls an *_end method, which cleans, tests and clears the
 * gathered text. Blocks are appended to the caller's vector in document order.
 */
#include "web_engine/readers/article_scanner.h"

#include <algorithm>
#include <array>

#include "web_engine/text/cleaned_length.h"
#include "web_engine/text/html_search.h"
#include "web_engine/page_blocks.h"
#include "web_engine/text/text_case.h"
#include "web_engine/text/text_utils.h"
#include "base/utf8.h"
#include "web_engine/text_bounds.h"

namespace {

// Tags and text inside these elements are dropped, with nesting counted by skip_depth.
constexpr std::array<std::string_view, 10> SKIPPED_ELEMENTS = {
    "nav", "svg", "form", "style", "aside", "script", "header", "footer", "iframe", "noscript"};
// Inline formatting and links sit inside words ("priva<em>t</em>e", "19<sup>th</sup>"), so
// they add no space; every other tag ends a word.
constexpr std::array<std::string_view, 26> INLINE_ELEMENTS = {
    "a", "abbr", "b", "bdi", "bdo", "cite", "code", "data", "dfn", "em", "font", "i", "kbd",
    "mark", "q", "s", "samp", "small", "span", "strong", "sub", "sup", "time", "u", "var", "wbr"};
// Tried in this order, so a lazy-load attribute with an image address wins over src.
constexpr std::array<std::string_view, 4> IMAGE_SOURCE_ATTRIBUTES = {"data-src=", "data-original=",
                                                                     "data-srcset=", "src="};
// These are matched anywhere in the address, not only at its end. The rejects are matched in the
// lowered address.
constexpr std::array<std::string_view, 4> IMAGE_EXTENSIONS = {".jpg", ".jpeg", ".png", ".webp"};
constexpr std::array<std::string_view, 3> IMAGE_URL_REJECTS = {"avatar", "icon", "logo"};
// These are matched as prefixes of the lowered link text.
constexpr std::array<std::string_view, 5> LINK_TEXT_REJECTS = {"login", "sign in", "đăng nhập", "cookie",
                                                               "xem thêm"};

// A link is added only while the vector holds at most 249 blocks of any kind. Example: at 249
// blocks one more link makes 250, and after that no link is added.
constexpr std::size_t LINK_BLOCK_LIMIT = 249;
constexpr std::size_t MAX_CONTENT_IMAGES = 6;
constexpr std::size_t MIN_PARAGRAPH_BYTES = 13;
constexpr std::size_t MIN_HEADING_BYTES = 3;
constexpr std::size_t MIN_BULLET_BYTES = 3;
constexpr std::size_t MIN_LINK_BYTES = 4;
constexpr std::size_t DIV_TEXT_MAX_KEPT_BYTES = 70;
constexpr std::size_t MIN_CAPTION_BYTES = 5;
constexpr std::size_t MIN_TRAILING_BYTES = 21;
// The tag buffer is cut at this byte count, with no regard for character boundaries.
constexpr std::size_t MAX_TAG_BYTES = 4 * MAX_ADDRESS_BYTES;
// Only this many leading letters and digits are compared when testing a paragraph against the
// description.
constexpr std::size_t REPEAT_PREFIX_LETTERS = 30;

template <std::size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& words) {
    for (const auto word : words) {
        if (text.find(word) != std::string_view::npos) return true;
    }
    return false;
}

template <std::size_t N>
bool is_one_of(std::string_view name, const std::array<std::string_view, N>& names) {
    for (const auto candidate : names) {
        if (name == candidate) return true;
    }
    return false;
}

// Holds references to the caller's context and block vector, so both must outlive the scan.
struct Scanner {
    Scanner(const ArticleScanContext& scan_context, std::vector<Block>& out) : context(scan_context), blocks(out) {}

    const ArticleScanContext& context;
    std::vector<Block>& blocks;
    // The description's first REPEAT_PREFIX_LETTERS letters and digits, compared with each
    // paragraph's.
    std::u32string description_key;  // empty when there is no usable description
    std::string text_buffer;
    std::string tag_buffer;
    std::string folded_tag;  // reused for every tag
    // The count of unclosed skipped elements. While it is above zero, text is not gathered and
    // other tags are ignored.
    std::size_t skip_depth = 0;
    bool in_paragraph = false;
    bool in_heading = false;
    bool in_list_item = false;
    // Set only for a link opened outside a paragraph, heading or list item, and used by link_end.
    std::optional<std::string> current_link;
    std::size_t image_count = 0;
    CleanedLength text_length;  // of text_buffer, for the closing-div test

    bool any_flag() const { return in_paragraph || in_heading || in_list_item; }

    // Text past the bound of a page's text is of no use: it would be cut from the page anyway.
    void add_text(std::string_view text) {
        // The std::min keeps the subtraction from wrapping. Once the buffer is at the bound, room
        // is 0 and nothing more is kept. Only the kept part is fed to text_length, so it matches
        // the buffer.
        const std::size_t room = MAX_PAGE_TEXT_BYTES - std::min(text_buffer.size(), MAX_PAGE_TEXT_BYTES);
        const std::string_view kept = text.substr(0, floor_char_boundary(text, room));
        text_buffer.append(kept);
        note_appended(text_length, kept);
    }

    // A tag is kept as far as any real one reaches; an address cut there is still too long to
    // be fetched.
    void add_tag_text(std::string_view text) {
        const std::size_t room = MAX_TAG_BYTES - std::min(tag_buffer.size(), MAX_TAG_BYTES);
        tag_buffer.append(text.substr(0, room));
    }

    // The length tracker is reset together with the buffer, so the closing-div test always
    // measures what the buffer holds.
    void clear_text() {
        text_buffer.clear();
        text_length = CleanedLength{};
    }

    // Lowers the current tag for attribute searches; only links and pictures need it.
    void fold_tag() { fold_ascii_into(tag_buffer, folded_tag); }

    // Value of the first "key" attribute in the current tag (folded first); none when the key
    // is absent.
    std::optional<std::string_view> attribute(std::string_view key) const {
        // The key is found in the folded copy, and the value is read from the unfolded tag at the
        // same offset, so the value keeps its case.
        const std::size_t at = folded_tag.find(key);
        if (at == std::string::npos) return std::nullopt;
        return attribute_value(tag_buffer, at + key.size());
    }

    void handle_tag();
    void link_start();
    void link_end();
    void paragraph_end();
    void heading_end();
    void list_item_end();
    void picture();
    void text_end();
};

// The name is the first word with every leading '/' removed, then lowered. Example: "</Nav>" and
// "<nav>" give "nav", the first marked as closing.
void Scanner::handle_tag() {
    const std::string_view tag = tag_buffer;
    std::string_view word = first_word(tag);
    const bool closing = word.starts_with('/');
    while (word.starts_with('/')) word.remove_prefix(1);
    // Every letter is lowered: a few non-ASCII capitals (the Kelvin sign) lower to ASCII.
    const std::string lowered = lower_text(word);
    const std::string_view name = lowered;  // compared by length first, unlike a std::string

    const bool skipped_name = is_one_of(name, SKIPPED_ELEMENTS);
    if (skipped_name) {
        if (closing) {
            // A closer that brings the depth to zero falls through and is handled like any other
            // tag. A closer met at depth zero is ignored for skipping.
            if (skip_depth > 0 && --skip_depth > 0) return;
        } else {
            // A self-closing tag such as "<svg/>" does not raise the depth, since no closer will
            // follow it.
            if (!trim_unicode_space(tag).ends_with('/')) ++skip_depth;
            if (skip_depth > 0) return;
        }
    } else if (skip_depth > 0) {
        return;
    }

    // Openers only set the matching flag; the closers emit the block.
    if (name == "a") {
        closing ? link_end() : link_start();
    } else if (name == "p" || name == "blockquote") {
        closing ? paragraph_end() : void(in_paragraph = true);
    } else if (name == "h1" || name == "h2" || name == "h3" || name == "h4") {
        closing ? heading_end() : void(in_heading = true);
    } else if (name == "li") {
        closing ? list_item_end() : void(in_list_item = true);
    } else if (name == "img") {
        if (!closing) picture();
    } else if (name == "div") {
        // A closing div ends loose text only when no paragraph, heading or list item is open.
        if (closing && !any_flag()) text_end();
    }
    if (is_one_of(name, INLINE_ELEMENTS)) return;
    // Any other tag adds one space between words, unless the buffer is empty or already ends in a
    // space.
    if (!text_buffer.empty() && text_buffer.back() != ' ') add_text(" ");
}

void Scanner::link_start() {
    fold_tag();
    const auto written = attribute("href=");
    if (!written) return;
    const std::string href = attribute_address(*written);
    // A link whose href is missing or not followable is not taken. Its text stays in the buffer
    // and joins whatever block ends next.
    if (!is_followable_href(href)) return;
    std::string resolved = bounded_link(href, context.page_url);
    // Links inside running text stay part of that text.
    if (!any_flag()) current_link = std::move(resolved);
}

// With no pending link, the gathered text is kept for the enclosing block. Otherwise the buffer is
// cleared even when the link is rejected.
void Scanner::link_end() {
    if (!current_link) return;
    const std::string text = clean_text(text_buffer);
    // The link text is everything gathered since the buffer was last cleared, not only the text
    // inside the anchor.
    if (text.size() >= MIN_LINK_BYTES && blocks.size() <= LINK_BLOCK_LIMIT) {
        const std::string lowered = lower_text(text);
        bool rejected = false;
        for (const auto prefix : LINK_TEXT_REJECTS) rejected = rejected || lowered.starts_with(prefix);
        if (!rejected) {
            blocks.push_back(link_block(text, std::move(*current_link)));
        }
    }
    clear_text();
    current_link.reset();
}

void Scanner::paragraph_end() {
    std::string text = clean_text(text_buffer);
    // A story written as one long paragraph opens like its description but is not a repeat.
    const bool repeats_description = !description_key.empty() &&
                                     text.size() * 5 <= context.description->size() * 6 &&
                                     leading_letters_digits(text, REPEAT_PREFIX_LETTERS) == description_key;
    if (text.size() >= MIN_PARAGRAPH_BYTES && !repeats_description) {
        blocks.push_back(text_block(BlockKind::Paragraph, std::move(text)));
    }
    clear_text();
    in_paragraph = false;
}

void Scanner::heading_end() {
    std::string text = clean_text(text_buffer);
    // A heading identical to the page title is not repeated.
    if (text.size() >= MIN_HEADING_BYTES && text != context.title) {
        blocks.push_back(text_block(BlockKind::Heading, std::move(text)));
    }
    clear_text();
    in_heading = false;
}

void Scanner::list_item_end() {
    std::string text = clean_text(text_buffer);
    if (text.size() >= MIN_BULLET_BYTES) blocks.push_back(text_block(BlockKind::Bullet, std::move(text)));
    clear_text();
    in_list_item = false;
}

void Scanner::picture() {
    // At most MAX_CONTENT_IMAGES images per scan; later img tags are ignored.
    if (image_count >= MAX_CONTENT_IMAGES) return;
    fold_tag();
    std::optional<std::string> address;
    for (const auto key : IMAGE_SOURCE_ATTRIBUTES) {
        const auto value = attribute(key);
        if (!value) continue;
        std::string word = picture_source(key, *value);
        // Inline data:image addresses are passed over in favour of the next attribute.
        if (word.size() >= 10 && word.starts_with("data:image")) continue;
        if (!contains_any(word, IMAGE_EXTENSIONS)) continue;
        address = std::move(word);
        break;
    }
    if (!address || contains_any(lower_text(*address), IMAGE_URL_REJECTS)) return;
    std::string caption;
    if (const auto alt = attribute("alt=")) caption = clean_text(*alt);
    // An alt text shorter than MIN_CAPTION_BYTES after cleaning is replaced by a caption built
    // from the page title.
    if (caption.size() < MIN_CAPTION_BYTES) caption = "Ảnh bài viết • " + std::string(context.title);
    // The address is resolved against the page's address before being stored.
    blocks.push_back(image_block(std::move(caption), resolve_url(*address, context.page_url)));
    ++image_count;
}

void Scanner::text_end() {
    // Loose text of 70 cleaned bytes or fewer stays in the buffer and becomes part of whatever
    // block ends next.
    if (!cleaned_longer_than(text_length, text_buffer, DIV_TEXT_MAX_KEPT_BYTES)) return;  // kept for the next block
    blocks.push_back(text_block(BlockKind::Paragraph, clean_text(text_buffer)));
    clear_text();
}

}  // namespace

void scan_article_window(std::string_view window, const ArticleScanContext& context, std::vector<Block>& blocks) {
    Scanner scanner(context, blocks);
    if (context.description) {
        scanner.description_key = leading_letters_digits(*context.description, REPEAT_PREFIX_LETTERS);
    }
    // Runs of text and of tag characters are copied whole; only '<' and '>' need a decision.
    bool in_tag = false;
    std::size_t i = 0;
    while (i < window.size()) {
        if (!in_tag) {
            const std::size_t lt = window.find('<', i);
            const std::size_t end = lt == std::string_view::npos ? window.size() : lt;
            // Text is gathered only outside skipped elements. The tag buffer is cleared at each
            // '<', so every tag starts empty.
            if (scanner.skip_depth == 0) scanner.add_text(window.substr(i, end - i));
            if (lt == std::string_view::npos) break;
            scanner.tag_buffer.clear();
            in_tag = true;
            i = lt + 1;
            continue;
        }
        std::size_t j = i;
        while (j < window.size() && window[j] != '<' && window[j] != '>') ++j;
        scanner.add_tag_text(window.substr(i, j - i));
        if (j == window.size()) break;
        i = j + 1;
        // A '<' inside a tag starts a new tag and drops the old one's characters, so "<<p>" reads
        // as "<p>". A tag that never closes before the window's end is dropped.
        if (window[j] == '<') {
            scanner.tag_buffer.clear();
            continue;
        }
        scanner.handle_tag();
        in_tag = false;
        // The limit is checked only after a tag, so the vector can end a little past
        // ARTICLE_BLOCK_LIMIT.
        if (blocks.size() > ARTICLE_BLOCK_LIMIT) break;
    }
    // Text left at the end still counts when it is long enough, even past the block limit.
    if (!trim_unicode_space(scanner.text_buffer).empty()) {
        std::string text = clean_text(scanner.text_buffer);
        // Trailing text becomes a paragraph only when it has at least MIN_TRAILING_BYTES after
        // cleaning.
        if (text.size() >= MIN_TRAILING_BYTES) blocks.push_back(text_block(BlockKind::Paragraph, std::move(text)));
    }
}
