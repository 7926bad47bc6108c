#include "web_engine/text/html_search.h"

#include <cstdint>
#include <cstring>

#include "web_engine/text/utf8.h"

void fold_ascii_into(std::string_view text, std::string& out) {
    out.resize(text.size());
    // Eight bytes at a time (whole pages go through here): per byte, the high bit of each mask
    // says "below 0x80", ">= 'A'" and "> 'Z'"; capitals get 0x20 added by flipping that bit.
    constexpr std::uint64_t ONES = 0x0101010101010101ULL;
    constexpr std::uint64_t HIGH = 0x8080808080808080ULL;
    const char* src = text.data();
    char* dst = out.data();
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, src + i, 8);
        const std::uint64_t low7 = word & ~HIGH;
        const std::uint64_t at_least_a = low7 + ONES * (0x80 - 'A');
        const std::uint64_t above_z = low7 + ONES * (0x7F - 'Z');
        const std::uint64_t capital = ~word & (at_least_a ^ above_z) & HIGH;
        word ^= capital >> 2;
        std::memcpy(dst + i, &word, 8);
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

std::size_t find_from(std::string_view hay, std::string_view needle, std::size_t from) {
    if (from > hay.size()) return NOT_FOUND;
    if (needle.empty()) return from;
    // memmem uses a linear-time search, unlike a first-byte scan followed by compares.
    const void* hit = memmem(hay.data() + from, hay.size() - from, needle.data(), needle.size());
    if (hit == nullptr) return NOT_FOUND;
    return static_cast<std::size_t>(static_cast<const char*>(hit) - hay.data());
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
