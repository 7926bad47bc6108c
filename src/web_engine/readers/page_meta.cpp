#include "web_engine/readers/page_meta.h"

#include <array>

#include "web_engine/text/html_search.h"
#include "web_engine/text/text_case.h"
#include "web_engine/text/text_utils.h"
#include "base/utf8.h"

namespace {

constexpr std::string_view CONTENT_ATTRIBUTE = "content=";
constexpr std::array<std::string_view, 3> LEAD_IMAGE_KEYS = {"og:image", "twitter:image", "image_src"};
constexpr std::array<std::string_view, 4> TITLE_SEPARATORS = {" - ", " | ", " — ", " :: "};
constexpr std::array<std::string_view, 12> SITE_NAME_WORDS = {
    "báo",    "vnexpress",  "dân trí",    "tuổi trẻ",  "thanh niên", "baomoi",
    "báo mới", "vietnamnet", "wikipedia", "yahoo",     "bing",       "tin tức",
};

// Where a tag around an occurrence ends: the first '>' at or after it, or the end of the text.
std::size_t tag_end_after(ForwardFinder& gt, std::size_t at, std::size_t size) {
    const std::size_t end = gt.next(at);
    return end == NOT_FOUND ? size : end;
}

// Searches one key through the whole text; every scan moves forward only.
struct MetaScan {
    explicit MetaScan(FoldedText page)
        : html(page.text), lt{page.folded}, gt(page.folded, ">"), content(page.folded, CONTENT_ATTRIBUTE),
          double_quote(page.folded, "\""), single_quote(page.folded, "'") {}

    std::string_view html;
    LastOpenBracket lt;
    ForwardFinder gt;
    ForwardFinder content;
    ForwardFinder double_quote;
    ForwardFinder single_quote;

    // Where the tag around an occurrence starts: the last '<' before it, or the start of the text.
    std::size_t tag_start_before(std::size_t at) {
        const std::size_t start = lt.before(at);
        return start == NOT_FOUND ? 0 : start;
    }

    // The cleaned quoted content value of the tag [start, end), if it has a usable one.
    std::optional<std::string> value_in(std::size_t start, std::size_t end) {
        const std::size_t attr = content.next(start);
        if (attr == NOT_FOUND || attr >= end) return std::nullopt;
        const std::size_t quote_at = attr + CONTENT_ATTRIBUTE.size();
        if (quote_at >= end) return std::nullopt;
        const char quote = html[quote_at];
        if (quote != '"' && quote != '\'') return std::nullopt;
        const std::size_t close = (quote == '"' ? double_quote : single_quote).next(quote_at + 1);
        if (close == NOT_FOUND || close >= end) return std::nullopt;
        std::string value = clean_text(html.substr(quote_at + 1, close - quote_at - 1));
        if (value.empty()) return std::nullopt;
        return value;
    }
};

std::optional<std::string> meta_content_for_key(FoldedText page, std::string_view key) {
    if (key.empty()) return std::nullopt;
    MetaScan scan(page);
    std::size_t from = 0;
    while (true) {
        const std::size_t at = find_from(page.folded, key, from);
        if (at == NOT_FOUND) return std::nullopt;
        const std::size_t end = tag_end_after(scan.gt, at, page.text.size());
        if (auto value = scan.value_in(scan.tag_start_before(at), end)) return value;
        if (end >= page.text.size()) return std::nullopt;
        from = end + 1;
    }
}

// The text of the tag around an occurrence: from the last '<' before it to the first '>' after.
std::string_view tag_around(std::string_view text, std::size_t at) {
    const std::size_t lt = at == 0 ? NOT_FOUND : text.rfind('<', at - 1);
    const std::size_t start = lt == NOT_FOUND ? 0 : lt;
    const std::size_t gt = text.find('>', at);
    return text.substr(start, (gt == NOT_FOUND ? text.size() : gt) - start);
}

bool ends_value(char c, char quote) {
    if (quote != '=') return c == quote;
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/' || c == '>';
}

// The first place where a lead picture key is a whole property, name or rel value: "og:image" in
// property="og:image" (or unquoted), never the start of "og:image:alt" or "og:image:width".
std::size_t whole_key_value(std::string_view folded, std::string_view key) {
    for (std::size_t at = find_from(folded, key); at != NOT_FOUND; at = find_from(folded, key, at + 1)) {
        if (at == 0) continue;
        const char opener = folded[at - 1];  // a quote, or the '=' of an unquoted value
        if (opener != '"' && opener != '\'' && opener != '=') continue;
        const std::size_t after = at + key.size();
        if (!ends_value(after < folded.size() ? folded[after] : '>', opener)) continue;
        const std::string_view attribute = folded.substr(0, opener == '=' ? at : at - 1);
        // "image_src" is written as a link's rel value.
        if (attribute.ends_with("property=") || attribute.ends_with("name=") || attribute.ends_with("rel=")) return at;
    }
    return NOT_FOUND;
}

bool has_site_name(std::string_view suffix, std::string_view site) {
    const std::string lowered = lower_text(trim_unicode_space(suffix));
    if (lowered.find(site) != std::string::npos) return true;
    for (const std::string_view word : SITE_NAME_WORDS) {
        if (lowered.find(word) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

std::optional<std::string> meta_content(FoldedText html, const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        if (auto value = meta_content_for_key(html, fold_ascii(key))) return value;
    }
    return std::nullopt;
}

std::optional<std::string> meta_content(std::string_view html, const std::vector<std::string>& keys) {
    const std::string folded = fold_ascii(html);
    return meta_content(FoldedText{html, folded}, keys);
}

std::optional<std::string> find_lead_image(FoldedText html, std::string_view page_url) {
    for (const std::string_view key : LEAD_IMAGE_KEYS) {
        const std::size_t at = whole_key_value(html.folded, key);
        if (at == NOT_FOUND) continue;
        const std::string_view folded_tag = tag_around(html.folded, at);
        const std::size_t tag_start = static_cast<std::size_t>(folded_tag.data() - html.folded.data());
        const std::string_view tag = html.text.substr(tag_start, folded_tag.size());
        const std::size_t attr = folded_tag.find(CONTENT_ATTRIBUTE);
        if (attr == NOT_FOUND) continue;
        const std::size_t quote_at = attr + CONTENT_ATTRIBUTE.size();
        // A tag that ends right after "content=" is taken as a broken page: no lead image.
        if (quote_at >= tag.size()) return std::nullopt;
        const char quote = tag[quote_at];
        if (quote != '"' && quote != '\'') continue;
        const std::size_t close = tag.find(quote, quote_at + 1);
        if (close == NOT_FOUND) continue;
        // A value of blanks alone is as empty as no value.
        const std::string address = attribute_address(tag.substr(quote_at + 1, close - quote_at - 1));
        if (address.empty()) continue;
        return resolve_url(address, page_url);
    }
    return std::nullopt;
}

std::optional<std::string> find_lead_image(std::string_view html, std::string_view page_url) {
    const std::string folded = fold_ascii(html);
    return find_lead_image(FoldedText{html, folded}, page_url);
}

std::string strip_title_suffix(std::string_view title, std::string_view site) {
    std::string_view t = trim_unicode_space(title);
    for (const std::string_view separator : TITLE_SEPARATORS) {
        const std::size_t at = t.rfind(separator);
        if (at == NOT_FOUND) continue;
        if (has_site_name(t.substr(at + separator.size()), site)) t = trim_unicode_space(t.substr(0, at));
    }
    return std::string(t);
}
