#pragma once
#include <string>
#include <string_view>

// The running program's own version.
inline constexpr const char* CURRENT_VERSION = "1.2.0";

// A version as shown to the user: "v" and the version, once even when the catalogue's text
// already starts with it ("v1.4.2" from "1.4.2" and from "v1.4.2").
inline std::string version_text(std::string_view version) {
    return (version.starts_with('v') ? "" : "v") + std::string(version);
}

// What the maker's catalogue offers for this program.
struct UpdateInfo {
    std::string app_id;
    std::string name;
    std::string version;
    std::string size;  // display text, never parsed
    std::string download_url;
    std::string notes;
    bool is_newer = false;

    bool operator==(const UpdateInfo&) const = default;
};
