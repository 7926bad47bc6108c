// Any text through the address helpers: decoding always gives valid UTF-8, encoding keeps only
// safe characters and decodes back, an address written in an attribute with its '&' escaped
// reads back as it was, an address loses only its outer blanks and its line breaks, absolute
// (and is none when it is a script call), absolute and scheme-relative links resolve as they are,
// and an address handed to curl never reads as an option, expands as a glob nor holds a blank.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web_engine/curl_process.h"
#include "web_engine/text/text_utils.h"
#include "base/utf8.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

bool is_hex_upper(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

bool is_unreserved(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

void check_encoding(std::string_view text) {
    const std::string encoded = url_encode(text);
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '%') {
            require(i + 2 < encoded.size() && is_hex_upper(encoded[i + 1]) && is_hex_upper(encoded[i + 2]));
            i += 2;
        } else {
            require(c == '+' || is_unreserved(c));
        }
    }
    require(url_decode(encoded) == to_valid_utf8(text));
}

// Written into an attribute with every '&' escaped (by name or by number), any text decodes back
// to itself; valid UTF-8 stays valid; text without '&' is left alone. Read as an address, the
// decoded text loses only its blanks and controls at the ends and its tabs and line breaks.
void check_attribute_text(std::string_view text) {
    std::string by_name;
    std::string by_number;
    for (const char c : text) {
        by_name += c == '&' ? std::string("&amp;") : std::string(1, c);
        by_number += c == '&' ? std::string("&#x26;") : std::string(1, c);
    }
    require(attribute_text(by_name) == text);
    require(attribute_text(by_number) == text);
    const std::string decoded = attribute_text(text);
    if (is_valid_utf8(text)) require(is_valid_utf8(decoded));
    if (text.find('&') == std::string_view::npos) require(decoded == text);
    require(attribute_address(text) == address_text(decoded));
}

bool is_blank_or_control(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Only blanks and controls go at the ends, only tabs and line breaks inside; reading again
// changes nothing; a script call in any spelling is no address.
void check_address_text(std::string_view text) {
    const std::string address = address_text(text);
    require(!starts_with_ascii_case(address, "javascript:"));
    require(address.empty() || (!is_blank_or_control(address.front()) && !is_blank_or_control(address.back())));
    std::string kept;
    for (const char c : text) {
        if (c != '\t' && c != '\n' && c != '\r') kept += c;
    }
    require(kept.find(address) != std::string::npos);
    require(address.find_first_of("\t\n\r") == std::string::npos);
    require(address_text(address) == address);
}

// The escape curl receives for a character, or none when it goes as it is.
std::optional<std::string> escape_code(char c) {
    const auto b = static_cast<unsigned char>(c);
    if (b > 0x20 && b != 0x7F && c != '[' && c != ']' && c != '{' && c != '}') return std::nullopt;
    static constexpr char HEX[] = "0123456789ABCDEF";
    return std::string{'%', HEX[b >> 4], HEX[b & 0x0F]};
}

// The argument is the address with each glob character, blank, control character and DEL
// encoded; only the brackets around an IPv6 host may stay as they are.
void check_curl_argument(std::string_view address) {
    const std::optional<std::string> argument = curl_url_argument(address);
    require(argument.has_value() == !address.starts_with('-'));
    if (!argument) return;
    const std::string_view got = *argument;
    std::vector<std::size_t> kept;  // positions in the address of glob characters left as they are
    std::size_t j = 0;
    for (std::size_t i = 0; i < address.size(); ++i) {
        const char c = address[i];
        const std::optional<std::string> code = escape_code(c);
        require(j < got.size());
        if (code && got[j] != c) {
            require(got.substr(j, 3) == *code);
            j += 3;
            continue;
        }
        require(got[j] == c);
        if (code) kept.push_back(i);
        ++j;
    }
    require(j == got.size());
    if (kept.empty()) return;
    require(kept.size() == 2 && address[kept[0]] == '[' && address[kept[1]] == ']');
    const std::string_view before = address.substr(0, kept[0]);
    require(before.ends_with("://") || (before.find("://") != std::string_view::npos && before.ends_with('@')));
    const std::string_view host = address.substr(kept[0] + 1, kept[1] - kept[0] - 1);
    require(host.find_first_not_of("0123456789abcdefABCDEF:.") == std::string_view::npos);
    require(std::count(host.begin(), host.end(), ':') >= 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    require(is_valid_utf8(url_decode(input)));
    check_encoding(input);
    check_attribute_text(input);
    check_address_text(input);
    check_curl_argument(input);

    const std::size_t newline = input.find('\n');
    const std::string_view href = input.substr(0, newline);
    const std::string_view base = newline == std::string_view::npos ? std::string_view{} : input.substr(newline + 1);
    const std::string resolved = resolve_url(href, base);
    if (href.starts_with("http://") || href.starts_with("https://")) require(resolved == href);
    else if (href.starts_with("//")) require(resolved == "https:" + std::string(href));
    return 0;
}
