#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "web_engine/text/html_search.h"
#include "web_engine/text/text_utils.h"

namespace {

// The stretches of a folded page that stay when script and style elements are removed, in
// order. Each of the two opening tags is searched for only when the last one found is passed.
std::vector<std::pair<std::size_t, std::size_t>> kept_spans(std::string_view folded) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    ForwardFinder script(folded, "<script");
    ForwardFinder style(folded, "<style");
    std::size_t pos = 0;
    while (pos < folded.size()) {
        const std::size_t script_at = script.next(pos);
        const std::size_t style_at = style.next(pos);
        const std::size_t tag = std::min(script_at, style_at);
        if (tag == NOT_FOUND) {
            spans.emplace_back(pos, folded.size());
            break;
        }
        spans.emplace_back(pos, tag);
        const std::string_view close = tag == script_at ? "</script>" : "</style>";
        const std::size_t end = find_from(folded, close, tag);
        if (end == NOT_FOUND) break;
        pos = end + close.size();
    }
    return spans;
}

// Moves the kept spans to the front of text and cuts it after them.
void keep_only(std::string& text, const std::vector<std::pair<std::size_t, std::size_t>>& spans) {
    std::size_t length = 0;
    for (const auto& [start, end] : spans) {
        std::memmove(text.data() + length, text.data() + start, end - start);
        length += end - start;
    }
    text.resize(length);
}

}  // namespace

std::string strip_scripts_styles(std::string_view html) {
    std::string out;
    out.reserve(html.size());
    for (const auto& [start, end] : kept_spans(fold_ascii(html))) out.append(html.substr(start, end - start));
    return out;
}

void strip_scripts_styles_in_place(std::string& html, std::string& folded) {
    const auto spans = kept_spans(folded);
    keep_only(html, spans);
    keep_only(folded, spans);
}

namespace {

// What the first <tag>…</tag> element of an item holds, as written; none when there is none.
std::optional<std::string_view> xml_tag_content(std::string_view item, std::string_view tag) {
    const std::string open = "<" + std::string(tag);
    std::size_t content = item.find(open + ">");
    if (content != std::string_view::npos) {
        content += open.size() + 1;
    } else {
        const std::size_t start = item.find(open);
        if (start == std::string_view::npos) return std::nullopt;
        const std::size_t gt = item.find('>', start);
        if (gt == std::string_view::npos) return std::nullopt;
        content = gt + 1;
    }
    const std::size_t end = item.find("</" + std::string(tag) + ">", content);
    if (end == std::string_view::npos) return std::nullopt;
    return item.substr(content, end - content);
}

}  // namespace

std::optional<std::string> xml_tag_text(std::string_view item, std::string_view tag) {
    const auto content = xml_tag_content(item, tag);
    if (!content) return std::nullopt;
    return clean_text(*content);
}

std::optional<std::string> xml_tag_address(std::string_view item, std::string_view tag) {
    const auto content = xml_tag_content(item, tag);
    if (!content) return std::nullopt;
    return markup_address(*content);
}
