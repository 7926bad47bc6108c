#include "web_engine/text/html_search.h"

#include <cstdint>
#include <cstring>

#include "web_engine/text/utf8.h"

void fold_ascii_into(std::string_view text, std::string& out) {
    // A plain copy first (no zero fill of a fresh buffer), then lowered in place eight bytes at
    // a time (whole pages go through here): per byte, the high bit of each mask says "below
    // 0x80", ">= 'A'" and "> 'Z'"; capitals get 0x20 added by flipping that bit.
    out.assign(text);
    constexpr std::uint64_t ONES = 0x0101010101010101ULL;
    constexpr std::uint64_t HIGH = 0x8080808080808080ULL;
    char* const data = out.data();
    const std::size_t size = out.size();
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        const std::uint64_t low7 = word & ~HIGH;
        const std::uint64_t at_least_a = low7 + ONES * (0x80 - 'A');
        const std::uint64_t above_z = low7 + ONES * (0x7F - 'Z');
        const std::uint64_t capital = ~word & (at_least_a ^ above_z) & HIGH;
        word ^= capital >> 2;
        std::memcpy(data + i, &word, 8);
    }
    for (; i < size; ++i) {
        const char c = data[i];
        if (c >= 'A' && c <= 'Z') data[i] = static_cast<char>(c + ('a' - 'A'));
    }
}

std::string fold_ascii(std::string_view text) {
    std::string out;
    fold_ascii_into(text, out);
    return out;
}

std::size_t find_from(std::string_view hay, std::string_view needle, std::size_t from) {
    if (from > hay.size()) return NOT_FOUND;
    if (needle.empty()) return from;
    // memmem uses a linear-time search, unlike a first-byte scan followed by compares.
    const void* hit = memmem(hay.data() + from, hay.size() - from, needle.data(), needle.size());
    if (hit == nullptr) return NOT_FOUND;
    return static_cast<std::size_t>(static_cast<const char*>(hit) - hay.data());
}

namespace {

// Whether the marker occurs in folded text with its first '=' at eq. The byte after the quote
// rules out most attributes before any comparison.
bool marker_at(std::string_view folded, std::size_t eq, std::string_view marker) {
    const std::size_t split = marker.find('=');
    if (eq < split || eq + (marker.size() - split) > folded.size()) return false;
    if (folded[eq + 2] != marker[split + 2]) return false;
    return folded.substr(eq - split).starts_with(marker);
}

}  // namespace

std::optional<MarkerHit> first_listed_marker(std::string_view folded, std::span<const std::string_view> markers) {
    // Once a marker is seen, only those before it in the list are still looked for.
    std::size_t best = markers.size();
    std::size_t best_at = NOT_FOUND;
    for (std::size_t eq = folded.find('='); eq != NOT_FOUND && best > 0; eq = folded.find('=', eq + 1)) {
        for (std::size_t k = 0; k < best; ++k) {
            if (!marker_at(folded, eq, markers[k])) continue;
            best = k;
            best_at = eq - markers[k].find('=');
            break;
        }
    }
    if (best == markers.size()) return std::nullopt;
    return MarkerHit{best, best_at};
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
    return first_word(value.substr(0, value.find(',')));
}

bool is_followable_href(std::string_view href) {
    if (href.empty() || href.front() == '#') return false;
    return !(href.size() >= 11 && href.starts_with("javascript:"));
}
