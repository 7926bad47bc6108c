#include "web_engine/text/html_search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "web_engine/text/text_utils.h"
#include "base/utf8.h"

void fold_ascii_into(std::string_view text, std::string& out) {
    out.resize(text.size());
    // Sixteen bytes at a time (whole pages go through here); the compiler turns the vector
    // type into the target's SIMD registers, or into plain words where there are none.
    using Bytes = unsigned char __attribute__((vector_size(16)));
    const char* src = text.data();
    char* dst = out.data();
    std::size_t i = 0;
    for (; i + sizeof(Bytes) <= text.size(); i += sizeof(Bytes)) {
        Bytes block;
        std::memcpy(&block, src + i, sizeof block);
        const Bytes capital = reinterpret_cast<Bytes>(block - 'A' < 26);  // all ones where A-Z
        block |= capital & 0x20;
        std::memcpy(dst + i, &block, sizeof block);
    }
    for (; i < text.size(); ++i) {
        const char c = src[i];
        dst[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
    }
}

std::string fold_ascii(std::string_view text) {
    std::string out;
    fold_ascii_into(text, out);
    return out;
}

namespace {

// A marker of the list, split at the '="' it holds.
struct SplitMarker {
    std::string_view marker;
    std::size_t split;  // where its '="' is

    // Whether the marker occurs with its '="' at eq. The byte after the quote rules out most
    // attributes before any comparison.
    bool at(std::string_view text, std::size_t eq) const {
        if (eq < split || eq + (marker.size() - split) > text.size()) return false;
        if (text[eq + 2] != marker[split + 2]) return false;
        return text.substr(eq - split).starts_with(marker);
    }
};

}  // namespace

std::optional<MarkerHit> first_listed_marker(std::string_view text, std::span<const std::string_view> markers) {
    // One pass over the text's attribute starts replaces a search of the whole text per marker;
    // once a marker is seen, only those before it in the list are still looked for.
    std::vector<SplitMarker> split;
    for (const std::string_view marker : markers) split.push_back({marker, marker.find("=\"")});
    std::optional<MarkerHit> best;
    std::size_t candidates = split.size();
    for (std::size_t eq = find_from(text, "=\""); eq != NOT_FOUND && candidates > 0;
         eq = find_from(text, "=\"", eq + 1)) {
        for (std::size_t k = 0; k < candidates; ++k) {
            if (!split[k].at(text, eq)) continue;
            best = MarkerHit{k, eq - split[k].split};
            candidates = k;
            break;
        }
    }
    return best;
}

std::size_t LastOpenBracket::before(std::size_t pos) {
    if (pos < scanned_to) {
        scanned_to = 0;
        last = NOT_FOUND;
    }
    if (pos > scanned_to) {
        const void* hit = memrchr(text.data() + scanned_to, '<', pos - scanned_to);
        if (hit != nullptr) last = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        scanned_to = pos;
    }
    return last;
}

bool starts_with_at(std::string_view text, std::size_t pos, std::string_view prefix) {
    return pos <= text.size() && text.substr(pos).starts_with(prefix);
}

namespace {

// next_code_point with ASCII decided inline: tags are read word by word and are mostly ASCII.
char32_t next_char(std::string_view text, std::size_t& i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x80) return next_code_point(text, i);
    ++i;
    return b;
}

}  // namespace

std::string_view first_word(std::string_view text) {
    std::size_t i = 0;
    std::size_t start = text.size();
    while (i < text.size()) {
        const std::size_t at = i;
        if (!is_unicode_space(next_char(text, i))) {
            start = at;
            break;
        }
    }
    i = start;
    std::size_t end = text.size();
    while (i < text.size()) {
        const std::size_t at = i;
        if (is_unicode_space(next_char(text, i))) {
            end = at;
            break;
        }
    }
    return text.substr(start, end - start);
}

std::string_view attribute_value(std::string_view tag, std::size_t value_start) {
    if (value_start >= tag.size()) return {};
    const char q = tag[value_start];
    if (q == '"' || q == '\'') {
        const std::size_t close = tag.find(q, value_start + 1);
        const std::size_t end = close == NOT_FOUND ? tag.size() : close;
        return tag.substr(value_start + 1, end - value_start - 1);
    }
    return first_word(tag.substr(value_start));
}

std::string_view first_source_address(std::string_view value) {
    std::string_view word = first_word(value);
    // Commas before the first address separate it from nothing, as blanks do.
    while (word.starts_with(',')) {
        value.remove_prefix(static_cast<std::size_t>(word.data() - value.data()) + 1);
        word = first_word(value);
    }
    while (word.ends_with(',')) word.remove_suffix(1);
    return word;
}

std::string picture_source(std::string_view attribute, std::string_view value) {
    if (attribute.find("srcset") != NOT_FOUND) return address_text(first_source_address(attribute_text(value)));
    return attribute_address(value);
}

bool is_followable_href(std::string_view href) { return !href.empty() && href.front() != '#'; }
