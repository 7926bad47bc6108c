#pragma once
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* VERSION_TEXT =
    "NIMBRA Native v1.2.0 for TrimUI (Direct Framebuffer & Virtual Cursor)";

struct Options {
    std::optional<std::string> url;
    std::optional<std::string> screenshot;
    std::optional<float> font_scale;
    bool tools = false;
    bool cursor = false;
    bool downloads = false;
    bool check_update = false;
    bool fetch_news = false;
};

// Any argument, the program name included, that asks for the version or help text.
bool wants_version(const std::vector<std::string>& args);

// Scans the arguments after the program name; unknown or incomplete options are ignored.
Options parse_options(const std::vector<std::string>& args);
