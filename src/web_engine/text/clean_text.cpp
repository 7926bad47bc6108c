#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>

#include "web_engine/text/named_entities.h"
#include "web_engine/text/text_utils.h"
#include "base/utf8.h"

// Each pass is one linear scan over the result of the one before; clean_text runs over whole
// pages, so nothing here may rescan text it has already passed.

namespace {

constexpr std::string_view CDATA_OPEN = "<![CDATA[";
constexpr std::string_view CDATA_CLOSE = "]]>";

// Character-data markers are dropped; what they wrap is kept as it stands.
__attribute__((noinline)) std::string drop_cdata_markers(std::string_view text) {
    std::size_t marker = text.find(CDATA_OPEN);
    if (marker == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (marker != std::string_view::npos) {
        out.append(text.substr(pos, marker - pos));
        const std::size_t inner = marker + CDATA_OPEN.size();
        const std::size_t close = text.find(CDATA_CLOSE, inner);
        if (close == std::string_view::npos) {
            out.append(text.substr(inner));
            return out;
        }
        out.append(text.substr(inner, close - inner));
        pos = close + CDATA_CLOSE.size();
        marker = text.find(CDATA_OPEN, pos);
    }
    out.append(text.substr(pos));
    return out;
}

// First '<' or '>' in [p, end), or end. Eight bytes at a time: OR-ing in 0x02 turns both
// (0x3C, 0x3E) and nothing else into 0x3E, and a word holding a zero byte after the XOR with
// 0x3E gives a non-zero (x - 0x01..) & ~x & 0x80.. test.
const char* find_angle(const char* p, const char* end) {
    constexpr std::uint64_t ONES = 0x0101010101010101ULL;
    constexpr std::uint64_t HIGH = 0x8080808080808080ULL;
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        const std::uint64_t x = (word | (ONES * 0x02)) ^ (ONES * '>');
        if (((x - ONES) & ~x & HIGH) != 0) break;
    }
    while (p < end && *p != '<' && *p != '>') ++p;
    return p;
}

// '<' opens a tag and '>' closes one; neither is kept, nor anything inside a tag. Works in
// place: the kept text never runs ahead of the text being read.
void drop_tags(std::string& text) {
    char* const begin = text.data();
    const char* p = begin;
    const char* const end = begin + text.size();
    char* w = begin;
    while (p < end) {
        const char* q = find_angle(p, end);
        if (w != p) std::memmove(w, p, static_cast<std::size_t>(q - p));
        w += q - p;
        if (q == end) break;
        if (*q == '>') {
            p = q + 1;
            continue;
        }
        const void* close = std::memchr(q + 1, '>', static_cast<std::size_t>(end - q - 1));
        if (close == nullptr) break;
        p = static_cast<const char*>(close) + 1;
    }
    text.resize(static_cast<std::size_t>(w - begin));
}

// Where this reader shows plainer characters than HTML does: a no-break space as a plain one,
// curly quotes as straight ones.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> PLAIN_REFERENCES{{
    {"nbsp", " "}, {"lsquo", "'"}, {"rsquo", "'"}, {"ldquo", "\""}, {"rdquo", "\""},
}};

constexpr std::size_t MAX_ENTITY_NAME = 10;

// "#65", "#x41", "#X41", "#+65": an unsigned 32-bit number that is a Unicode scalar value.
bool numeric_entity(std::string_view name, char32_t& out) {
    if (name.empty() || name[0] != '#') return false;
    std::string_view digits = name.substr(1);
    int base = 10;
    if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
        base = 16;
        digits.remove_prefix(1);
    }
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    if (digits.empty()) return false;
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (ec != std::errc() || end != digits.data() + digits.size()) return false;
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    out = value;
    return true;
}

// The characters a reference name stands for (into `buffer` for a number); none when unknown.
std::optional<std::string_view> decode_entity(std::string_view name, std::string& buffer) {
    char32_t number = 0;
    if (numeric_entity(name, number)) {
        buffer.clear();  // at most four bytes: held inline, no allocation
        append_utf8(buffer, number);
        return buffer;
    }
    for (const auto& [plain_name, plain] : PLAIN_REFERENCES) {
        if (name == plain_name) return plain;
    }
    return named_reference(name);
}

// Length of the name of a reference longer than MAX_ENTITY_NAME that decodes ("&NotSubsetEqual;"),
// starting at `name_start`; 0 when there is none there.
std::size_t long_reference_name(std::string_view text, std::size_t name_start) {
    const std::string_view rest = text.substr(name_start, LONGEST_NAMED_REFERENCE + 1);
    const std::size_t semi = rest.find(';');
    if (semi == std::string_view::npos || semi <= MAX_ENTITY_NAME) return 0;
    return named_reference(rest.substr(0, semi)) ? semi : 0;
}

// Where decoded text goes: back into the text itself, behind the reading position, until a
// reference decodes longer than itself with nothing freed before it ("&nGt;"); from then on
// into a copy.
struct DecodedText {
    std::string& text;
    std::size_t w;
    std::string copy;
    bool copying = false;

    void put(const char* bytes, std::size_t count, std::size_t read_end) {
        if (!copying && w + count > read_end) {
            copy.reserve(text.size() + text.size() / 8);
            copy.assign(text.data(), w);
            copying = true;
        }
        if (copying) {
            copy.append(bytes, count);
        } else {
            if (text.data() + w != bytes) std::memmove(text.data() + w, bytes, count);
            w += count;
        }
    }

    void finish() {
        if (copying) {
            text = std::move(copy);
        } else {
            text.resize(w);
        }
    }
};

__attribute__((noinline)) void decode_entities(std::string& text) {
    std::size_t r = text.find('&');
    if (r == std::string::npos) return;
    DecodedText out{text, r, {}};
    std::string number;
    while (r < text.size()) {
        const std::size_t amp = text.find('&', r);
        if (amp == std::string::npos) {
            out.put(text.data() + r, text.size() - r, text.size());
            break;
        }
        out.put(text.data() + r, amp - r, amp);
        // The name may hold at most MAX_ENTITY_NAME bytes before its ';', unless it is one of
        // the longer names of the HTML table.
        const std::size_t name_start = amp + 1;
        const std::size_t window = std::min(text.size() - name_start, MAX_ENTITY_NAME + 1);
        std::size_t semi = std::string_view(text).substr(name_start, window).find(';');
        if (semi == std::string_view::npos) {
            if (const std::size_t long_name = long_reference_name(text, name_start)) semi = long_name;
        }
        if (semi == std::string_view::npos) {
            // Either the text ended or the name grew too long: both are kept as they are.
            out.put(text.data() + amp, 1 + window, name_start + window);
            r = name_start + window;
            continue;
        }
        const std::size_t end = name_start + semi + 1;
        if (const auto decoded = decode_entity(std::string_view(text).substr(name_start, semi), number)) {
            out.put(decoded->data(), decoded->size(), end);
        } else {
            out.put(text.data() + amp, semi + 2, end);
        }
        r = end;
    }
    out.finish();
}

enum ByteClass : std::uint8_t { PLAIN, ASCII_SPACE, SPACE_LEAD };

// What a byte can begin: only ASCII white space and the lead bytes of the wider White_Space
// characters (U+0085 and up) need a closer look.
constexpr std::array<std::uint8_t, 256> BYTE_CLASSES = [] {
    std::array<std::uint8_t, 256> classes{};
    for (const int b : {' ', '\t', '\n', '\v', '\f', '\r'}) classes[b] = ASCII_SPACE;
    for (const int b : {0xC2, 0xE1, 0xE2, 0xE3}) classes[b] = SPACE_LEAD;
    return classes;
}();

// The second byte of every White_Space character past ASCII is one of these, so most letters
// sharing a lead byte (Vietnamese U+1Exx after 0xE1) are told apart without decoding.
bool may_continue_space(unsigned char b) { return b == 0x80 || b == 0x81 || b == 0x85 || b == 0x9A || b == 0xA0; }

// Length of the White_Space character past ASCII at s[i], or 0.
std::size_t wide_space_length(std::string_view s, std::size_t i) {
    if (i + 1 >= s.size() || !may_continue_space(static_cast<unsigned char>(s[i + 1]))) return 0;
    std::size_t j = i;
    return is_unicode_space(next_code_point(s, j)) ? j - i : 0;
}

// Length of the white-space character at s[i], or 0.
std::size_t space_length(std::string_view s, std::size_t i) {
    const std::uint8_t kind = BYTE_CLASSES[static_cast<unsigned char>(s[i])];
    if (kind == PLAIN) return 0;
    return kind == ASCII_SPACE ? 1 : wide_space_length(s, i);
}

// Runs of white space become one space, none at either end; in place. Words are copied a byte
// at a time, the kept text never running ahead of the text being read.
void collapse_space(std::string& text) {
    const std::string_view view(text);
    char* const out = text.data();
    std::size_t w = 0;
    std::size_t i = 0;
    while (true) {
        for (std::size_t n; i < view.size() && (n = space_length(view, i)) > 0;) i += n;
        if (i == view.size()) break;
        if (w > 0) out[w++] = ' ';
        for (; i < view.size(); ++i) {
            const auto c = static_cast<unsigned char>(view[i]);
            if (space_length(view, i) > 0) break;
            out[w++] = static_cast<char>(c);
        }
    }
    text.resize(w);
}

}  // namespace

std::string decode_character_references(std::string_view text) {
    std::string out(text);
    decode_entities(out);
    return out;
}

namespace {

// Character data unwrapped, tags dropped, references decoded: the text the markup holds.
std::string markup_characters(std::string_view text) {
    std::string out = drop_cdata_markers(text);
    drop_tags(out);
    decode_entities(out);
    return out;
}

}  // namespace

std::string clean_text(std::string_view text) {
    std::string out = markup_characters(text);
    collapse_space(out);
    return out;
}

// Its blanks are the URL rules' to remove, not collapsed into spaces as in shown text. Element
// text is trimmed first, as feed readers trim it: a no-break space before the address would
// otherwise make it a path on the feed's own host.
std::string markup_address(std::string_view text) {
    return address_text(trim_unicode_space(markup_characters(text)));
}
