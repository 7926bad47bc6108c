/*
 * Pulls the id out of a Google News story address and unpacks what it carries. The id text is
 * base64url-decoded to bytes and checked for the fixed prefix. A varint length then says how many
 * of the following bytes form the carried string. decode_story_id reports that string as an
 * address when it begins with an http(s) scheme, and as a token when it is itself base64url text.
 */
#include "web_engine/sources/news_story_id.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "web_engine/text/text_utils.h"

namespace {

constexpr std::string_view STORY_HOST = "news.google.com";
constexpr std::array<std::string_view, 3> STORY_PATHS = {"/rss/articles/", "/articles/", "/read/"};
constexpr std::string_view ID_PREFIX = "\x08\x13\x22";

// Maps a character of the URL-safe alphabet to its six-bit value and returns -1 for anything else;
// for example 'a' gives 26, '9' gives 61 and '_' gives 63.
int base64url_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

bool is_token_text(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return base64url_value(c) >= 0; });
}

// A protobuf-style length: seven bits a byte, low bits first, the high bit set on all but the
// last byte. Moves `at` past it; none when it is cut or longer than any id could need.
std::optional<std::size_t> read_varint(std::string_view bytes, std::size_t& at) {
    std::size_t value = 0;
    // At most four bytes (shifts 0, 7, 14 and 21) give up to 28 bits, and a fifth byte with its
    // high bit set refuses the length; for example 0x96 0x01 gives 0x16 | 1 << 7 = 150.
    for (int shift = 0; shift < 28; shift += 7) {
        if (at >= bytes.size()) return std::nullopt;
        const auto b = static_cast<unsigned char>(bytes[at++]);
        value |= static_cast<std::size_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) return value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> news_story_id(std::string_view url) {
    url = without_web_scheme(url);
    if (!url.starts_with(STORY_HOST)) return std::nullopt;
    url.remove_prefix(STORY_HOST.size());
    for (const std::string_view path : STORY_PATHS) {
        if (!url.starts_with(path)) continue;
        const std::string_view rest = url.substr(path.size());
        // The id ends at the next '/', '?' or '#', so ".../rss/articles/ABC?oc=5" gives "ABC".
        const std::string_view id = rest.substr(0, rest.find_first_of("/?#"));
        if (id.empty()) return std::nullopt;
        return std::string(id);
    }
    return std::nullopt;
}

std::optional<std::string> base64url_decode(std::string_view text) {
    while (text.ends_with('=')) text.remove_suffix(1);
    // After padding is stripped, 4n+1 characters would leave six bits, too few for a byte; 4n+2
    // and 4n+3 characters give one or two bytes past the full groups.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t bits = 0;
    int held = 0;
    for (const char c : text) {
        const int value = base64url_value(c);
        if (value < 0) return std::nullopt;
        // Only the low `held` bits are still unwritten, and `held` stays under 14, so bits shifted
        // out of the 32-bit value have already been output; leftover bits at the end are dropped.
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out.push_back(static_cast<char>((bits >> held) & 0xFF));
        }
    }
    return out;
}

std::optional<StoryIdContent> decode_story_id(std::string_view id) {
    const auto bytes = base64url_decode(id);
    if (!bytes || !std::string_view(*bytes).starts_with(ID_PREFIX)) return std::nullopt;
    std::size_t at = ID_PREFIX.size();
    const auto length = read_varint(*bytes, at);
    // read_varint leaves `at` no further than the end of the bytes, so the subtraction cannot
    // underflow; a zero length or one running past the end is refused.
    if (!length || *length == 0 || *length > bytes->size() - at) return std::nullopt;
    std::string text = bytes->substr(at, *length);
    // Any bytes after the carried string are ignored.
    if (text.starts_with("http://") || text.starts_with("https://")) return StoryIdContent{true, std::move(text)};
    if (is_token_text(text)) return StoryIdContent{false, std::move(text)};
    return std::nullopt;
}
