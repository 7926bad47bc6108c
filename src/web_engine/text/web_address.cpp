/*
 * Reads addresses by ASCII rules alone: a case-blind prefix test, a percent-decoding that fails
 * rather than guess, and web_address, which builds on address_text and that prefix test to accept
 * only an http or https address with a host and no blank or control byte, its scheme lowered.
 * without_web_scheme, by contrast, strips only an exact lower-case scheme.
 */
#include <string>

#include "web_engine/text/text_utils.h"

namespace {

// Either letter case counts; -1 lets a caller refuse the byte.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool starts_with_ascii_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

std::optional<std::string> percent_decode_strict(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Fewer than two characters after the '%' (a "%4" at the end) fail the whole text.
        if (text.size() - i < 3) return std::nullopt;
        const int high = hex_value(text[i + 1]);
        const int low = hex_value(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%2F" gives 2 * 16 + 15 = 47, '/'; the extra 2 and the loop's step skip all three
        // characters.
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

std::optional<std::string> web_address(std::string_view text) {
    std::string address = address_text(text);
    if (address.starts_with("//")) address.insert(0, "https:");
    std::size_t host = 0;
    if (starts_with_ascii_case(address, "https://")) {
        host = 8;
    } else if (starts_with_ascii_case(address, "http://")) {
        host = 7;
    } else {
        return std::nullopt;
    }
    if (host >= address.size() || address[host] == '/' || address[host] == '?' || address[host] == '#') {
        return std::nullopt;
    }
    for (const char c : address) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F) return std::nullopt;
    }
    // The page reader recognises its schemes in lower case only.
    for (std::size_t i = 0; i < host - 3; ++i) address[i] = static_cast<char>(address[i] | 0x20);
    // The lowering above covers host - 3 bytes, the scheme name without "://" (5 for https, 4 for
    // http); or-ing 0x20 suffices because those bytes matched ASCII letters.
    return address;
}

std::string_view without_web_scheme(std::string_view address) {
    if (address.starts_with("https://")) return address.substr(8);
    if (address.starts_with("http://")) return address.substr(7);
    return address;
}
