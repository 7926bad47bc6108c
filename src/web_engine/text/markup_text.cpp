#include <cstring>
#include <utility>

#include "web_engine/text/text_utils.h"

namespace {

bool starts_with_ascii_nocase(std::string_view text, std::size_t pos, std::string_view lower) {
    if (text.size() - pos < lower.size()) return false;
    for (std::size_t k = 0; k < lower.size(); ++k) {
        char c = text[pos + k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
        if (c != lower[k]) return false;
    }
    return true;
}

// First position at or after `from` where `lower` (which starts with '<') begins, ignoring ASCII
// case; npos when there is none.
std::size_t find_tag_nocase(std::string_view text, std::size_t from, std::string_view lower) {
    while (from < text.size()) {
        const void* lt = std::memchr(text.data() + from, '<', text.size() - from);
        if (lt == nullptr) break;
        const auto pos = static_cast<std::size_t>(static_cast<const char*>(lt) - text.data());
        if (starts_with_ascii_nocase(text, pos, lower)) return pos;
        from = pos + 1;
    }
    return std::string_view::npos;
}

}  // namespace

namespace {

// The next script or style element at or after pos, as [start, end) with its closing tag; end is
// the text's size when it is never closed. NOT_FOUND start when there is none.
std::pair<std::size_t, std::size_t> next_script_or_style(std::string_view html, std::size_t pos) {
    // One scan finds whichever of the two comes first, so a page with many scripts and no style
    // is not rescanned to its end for every script.
    std::size_t tag = pos;
    std::string_view close;
    while (true) {
        tag = find_tag_nocase(html, tag, "<");
        if (tag == std::string_view::npos) return {std::string_view::npos, std::string_view::npos};
        if (starts_with_ascii_nocase(html, tag, "<script")) {
            close = "</script>";
            break;
        }
        if (starts_with_ascii_nocase(html, tag, "<style")) {
            close = "</style>";
            break;
        }
        ++tag;
    }
    const std::size_t end = find_tag_nocase(html, tag, close);
    return {tag, end == std::string_view::npos ? html.size() : end + close.size()};
}

// Calls keep(start, count) for every stretch of html outside script and style elements.
template <typename Keep>
void for_each_kept_stretch(std::string_view html, Keep keep) {
    std::size_t pos = 0;
    while (pos < html.size()) {
        const auto [start, end] = next_script_or_style(html, pos);
        if (start == std::string_view::npos) {
            keep(pos, html.size() - pos);
            return;
        }
        keep(pos, start - pos);
        pos = end;
    }
}

}  // namespace

std::string strip_scripts_styles(std::string_view html) {
    std::string out;
    out.reserve(html.size());
    for_each_kept_stretch(html, [&](std::size_t at, std::size_t count) { out.append(html.substr(at, count)); });
    return out;
}

void strip_scripts_styles_in_place(std::string& text, std::string& folded) {
    std::size_t w = 0;
    // Kept stretches only move towards the front, so each is moved once and read before written.
    for_each_kept_stretch(folded, [&](std::size_t at, std::size_t count) {
        if (w != at) {
            std::memmove(text.data() + w, text.data() + at, count);
            std::memmove(folded.data() + w, folded.data() + at, count);
        }
        w += count;
    });
    text.resize(w);
    folded.resize(w);
}

std::optional<std::string> xml_tag_text(std::string_view item, std::string_view tag) {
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
    return clean_text(item.substr(content, end - content));
}
