#include <charconv>

#include "web_engine/text/text_utils.h"
#include "base/utf8.h"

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

namespace {

// "mailto:", "data:", "HTTPS:": a scheme name (a letter, then letters, digits, '+', '-', '.')
// and a colon before any '/', '?' or '#'.
bool has_scheme(std::string_view href) {
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (href.empty() || !letter(href[0])) return false;
    for (std::size_t i = 1; i < href.size(); ++i) {
        const char c = href[i];
        if (c == ':') return true;
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

// The path with its "." and ".." segments applied; ".." never climbs above the root.
std::string remove_dot_segments(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    std::size_t start = 1;  // the path begins with '/'
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        const bool last = end == path.size();
        if (segment == "..") {
            const std::size_t cut = out.rfind('/');
            out.resize(cut == std::string::npos ? 0 : cut);
            if (last) out += '/';
        } else if (segment == ".") {
            if (last) out += '/';
        } else {
            out += '/';
            out += segment;
        }
        start = end + 1;
    }
    return out.empty() ? "/" : out;
}

// A relative reference against an absolute base whose host part ends at `path_start`: the
// base's query and fragment go, its last path segment is replaced, dot segments are applied.
std::string resolve_relative(std::string_view href, std::string_view base, std::size_t path_start) {
    const std::size_t base_end = std::min(base.find_first_of("?#", path_start), base.size());
    const std::string_view origin = base.substr(0, path_start);
    const std::string_view base_path = base.substr(path_start, base_end - path_start);
    const std::string_view unfragmented = base.substr(0, std::min(base.find('#', path_start), base.size()));
    if (href.empty() || href.front() == '#') return std::string(unfragmented) + std::string(href);
    if (href.front() == '?') return std::string(base.substr(0, base_end)) + std::string(href);
    const std::size_t href_path_end = std::min(href.find_first_of("?#"), href.size());
    const std::size_t folder_end = base_path.rfind('/');
    std::string path = folder_end == std::string_view::npos ? "/" : std::string(base_path.substr(0, folder_end + 1));
    path.append(href.substr(0, href_path_end));
    return std::string(origin) + remove_dot_segments(path) + std::string(href.substr(href_path_end));
}

}  // namespace

std::optional<std::string> read_address(std::string_view text) {
    const auto blank_or_control = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && blank_or_control(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank_or_control(text.back())) text.remove_suffix(1);
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
    }
    // A script to run, however it is spelt ("JavaScript:", "java\tscript:"), is never a page or
    // a picture: followed or fetched, it would become "https://javascript:...".
    if (starts_with_ascii_case(out, "javascript:")) return std::nullopt;
    return out;
}

std::string address_text(std::string_view text) { return read_address(text).value_or(std::string()); }

std::string resolve_url(std::string_view href, std::string_view base) {
    if (href.starts_with("http://") || href.starts_with("https://")) return std::string(href);
    if (href.starts_with("//")) return "https:" + std::string(href);
    const std::size_t scheme_end = base.find("://");
    if (scheme_end == std::string_view::npos) {
        // Not an address to resolve against: the reference is joined on.
        while (!base.empty() && base.back() == '/') base.remove_suffix(1);
        while (!href.empty() && href.front() == '/') href.remove_prefix(1);
        return std::string(base) + "/" + std::string(href);
    }
    const std::size_t host_start = scheme_end + 3;
    if (href.starts_with('/')) {
        return std::string(base.substr(0, std::min(base.find('/', host_start), base.size()))) + std::string(href);
    }
    if (has_scheme(href)) return std::string(href);
    return resolve_relative(href, base, std::min(base.find_first_of("/?#", host_start), base.size()));
}
