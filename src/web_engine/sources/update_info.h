#pragma once
#include <string>

// The running program's own version.
inline constexpr const char* CURRENT_VERSION = "1.2.0";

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
