/*
 * Turns the argument list into Options. Value options take the next argument as a pair, flags are
 * matched one at a time, and a repeated option keeps its last value.
 */
#include "main/options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace {

// A whole-string decimal float parse; anything left over means "not a number".
std::optional<float> parse_float(const std::string& s) {
    // strtof would skip leading space by itself, so refusing it here means the whole string must
    // be the number.
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(s.c_str(), &end);
    // Trailing text, as in "1.5x", leaves end short of the string's end.
    if (end != s.c_str() + s.size()) return std::nullopt;
    // strtof also takes hexadecimal floats; only decimal text is a font scale.
    if (s.find_first_of("xX") != std::string::npos) return std::nullopt;
    return v;
}

}  // namespace

bool wants_version(const std::vector<std::string>& args) {
    for (const auto& a : args) {
        if (a == "-h" || a == "-v" || a == "--help" || a == "--version") return true;
    }
    return false;
}

Options parse_options(const std::vector<std::string>& args) {
    Options o;
    std::size_t i = 1;
    while (i < args.size()) {
        const std::string& a = args[i];
        // A value option given as the last argument has nothing after it, so it falls through to
        // the flag branch and is skipped.
        const bool has_value = i + 1 < args.size();
        if (has_value && a == "--url") {
            o.url = args[i + 1];
            i += 2;
        } else if (has_value && a == "--screenshot") {
            o.screenshot = args[i + 1];
            i += 2;
        } else if (has_value && a == "--font-scale") {
            // A bad number stores nullopt, dropping any earlier valid scale.
            o.font_scale = parse_float(args[i + 1]);
            i += 2;
        } else {
            if (a == "--tools") o.tools = true;
            if (a == "--cursor") o.cursor = true;
            if (a == "--downloads") o.downloads = true;
            if (a == "--check-update") o.check_update = true;
            if (a == "--fetch-news") o.fetch_news = true;
            i += 1;
        }
    }
    return o;
}
