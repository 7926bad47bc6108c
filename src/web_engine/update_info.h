#pragma once
#include <string>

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
