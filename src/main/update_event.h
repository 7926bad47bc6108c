#pragma once
#include <cstdint>
#include <string>
#include <variant>

#include "web_engine/sources/update_info.h"

// Messages of the update channel: the check's result, then the installer's stages.
struct UpdateChecked {
    UpdateInfo info;  // newer or not
    bool operator==(const UpdateChecked&) const = default;
};
struct UpdateCheckFailed {
    std::string error;
    bool operator==(const UpdateCheckFailed&) const = default;
};
struct UpdateProgress {
    std::uint8_t percent = 0;  // 15, 50, 75, 95, 100
    bool operator==(const UpdateProgress&) const = default;
};
struct UpdateDone {
    std::string version;
    bool operator==(const UpdateDone&) const = default;
};
struct UpdateFailed {
    std::string error;  // shown to the user
    bool operator==(const UpdateFailed&) const = default;
};

using UpdateEvent = std::variant<UpdateChecked, UpdateCheckFailed, UpdateProgress, UpdateDone, UpdateFailed>;
