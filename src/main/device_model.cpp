#include "main/device_model.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "base/utf8.h"

namespace {

// Lower-cases enough of Unicode for a search of an ASCII word: ASCII capitals, the Kelvin sign
// (which lower-cases to "k") and the dotted capital I (which lower-cases to "i" plus a
// combining dot). No other character lower-cases into ASCII, so the rest is kept as it is.
std::string lower_for_ascii_search(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t start = i;
        const char32_t c = next_code_point(s, i);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
        } else if (c == 0x212A) {
            out.push_back('k');
        } else if (c == 0x130) {
            out += "i\xCC\x87";
        } else {
            out.append(s.substr(start, i - start));
        }
    }
    return out;
}

// Plain read(2): a folder or an unreadable file is a value here, never an exception.
std::optional<std::string> read_text_file(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    close(fd);
    if (n < 0 || !is_valid_utf8(text)) return std::nullopt;
    return text;
}

std::optional<std::string> utf8_env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !is_valid_utf8(v)) return std::nullopt;
    return std::string(v);
}

bool names_brick(std::string_view model) {
    return lower_for_ascii_search(model).find("brick") != std::string::npos;
}

}  // namespace

bool device_is_brick(const std::string& model_file) {
    if (auto text = read_text_file(model_file)) return names_brick(trim_unicode_space(*text));
    if (auto env = utf8_env("TRIMUI_DEVICE")) return names_brick(*env);
    return false;
}

bool simulator_forced() {
    auto v = utf8_env("TRIMUI_SIMULATOR");
    if (!v) return false;
    return *v == "1" || lower_for_ascii_search(*v) == "true";
}

ScreenSize fallback_size(bool brick) {
    return brick ? ScreenSize{1024, 768} : ScreenSize{1280, 720};
}
