#include <charconv>

#include "web_engine/text/text_utils.h"
#include "web_engine/text/utf8.h"

namespace {

// Two characters read as an unsigned 8-bit hexadecimal number; a leading '+' is allowed.
bool hex_byte(std::string_view digits, unsigned char& out) {
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    if (digits.empty()) return false;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (ec != std::errc() || end != digits.data() + digits.size() || value > 0xFF) return false;
    out = static_cast<unsigned char>(value);
    return true;
}

}  // namespace

std::string url_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '+') {
            bytes.push_back(' ');
            ++i;
        } else if (c == '%') {
            // The two characters after '%' (whole characters, not bytes) form the number.
            std::size_t first_end = i + 1;
            if (first_end >= text.size()) break;
            next_code_point(text, first_end);
            if (first_end >= text.size()) break;
            std::size_t second_end = first_end;
            next_code_point(text, second_end);
            unsigned char byte = 0;
            if (hex_byte(text.substr(i + 1, second_end - i - 1), byte)) bytes.push_back(static_cast<char>(byte));
            i = second_end;
        } else {
            bytes.push_back(c);
            ++i;
        }
    }
    return to_valid_utf8(bytes);
}

std::string url_encode(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
            b == '.' || b == '_' || b == '~') {
            out.push_back(c);
        } else if (b == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(HEX[b >> 4]);
            out.push_back(HEX[b & 0x0F]);
        }
    }
    return out;
}

std::string resolve_url(std::string_view href, std::string_view base) {
    if (href.starts_with("http://") || href.starts_with("https://")) return std::string(href);
    if (href.starts_with("//")) return "https:" + std::string(href);
    const std::size_t scheme_end = base.find("://");
    if (href.starts_with('/') && scheme_end != std::string_view::npos) {
        const std::size_t host_start = scheme_end + 3;
        const std::size_t host_end = base.find('/', host_start);
        const std::size_t origin_end = host_end == std::string_view::npos ? base.size() : host_end;
        return std::string(base.substr(0, origin_end)) + std::string(href);
    }
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    while (!href.empty() && href.front() == '/') href.remove_prefix(1);
    return std::string(base) + "/" + std::string(href);
}
