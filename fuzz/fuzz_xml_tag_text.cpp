// Any RSS item and tag name (the input's first line) give no text or cleaned text: trimmed, its
// white space single plain spaces; read as an address, the same element gives text without
// blanks at its ends or line breaks. An element wrapped around any text gives that text cleaned.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "web_engine/text/text_utils.h"
#include "base/utf8.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// Trimmed, and every white-space character is a lone U+0020.
void require_clean(std::string_view text) {
    bool after_space = true;  // a leading space fails like a doubled one
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t c = next_code_point(text, i);
        const bool space = is_unicode_space(c);
        require(!space || (c == U' ' && !after_space));
        after_space = space;
    }
    require(text.empty() || !after_space);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    if (newline == std::string_view::npos || newline > 32) return 0;
    const std::string_view tag = input.substr(0, newline);
    const std::string_view item = input.substr(newline + 1);

    if (const auto text = xml_tag_text(item, tag)) {
        require_clean(*text);
        if (is_valid_utf8(item)) require(is_valid_utf8(*text));
    }
    const auto address = xml_tag_address(item, tag);
    require(address.has_value() == xml_tag_text(item, tag).has_value());
    if (address) require(address_text(*address) == *address);

    const std::string close = "</" + std::string(tag) + ">";
    if (item.find(close) == std::string_view::npos) {
        const std::string element = "<" + std::string(tag) + ">" + std::string(item) + close;
        require(xml_tag_text(element, tag) == clean_text(item));
        require(xml_tag_address(element, tag) == markup_address(item));
    }
    return 0;
}
