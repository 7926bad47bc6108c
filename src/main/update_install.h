#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "main/channel.h"
#include "main/update_event.h"

// Where this program lives on the card, and where its update package is downloaded to.
inline constexpr const char* APP_DIR = "/mnt/SDCARD/Apps/nimbra";
inline constexpr const char* UPDATE_PACKAGE = "/tmp/nimbra-update.zip";
// Anything smaller is an error page or a broken download, not a release.
inline constexpr std::uint64_t MIN_PACKAGE_SIZE = 50'000;

struct InstallPaths {
    std::string app_dir = APP_DIR;
    std::string package = UPDATE_PACKAGE;
};

// Downloads the package and installs it, sending the stages 15, 50, 75, 95 and 100 and then
// UpdateDone, or UpdateFailed at the first failure.
void install_update(const std::string& url, const std::string& version, const Sender<UpdateEvent>& sender,
                    const InstallPaths& paths = {});

// Unpacks the package over the app folder. Every entry is first written, closed and synced in a
// staging folder beside the app folder; only then do the files move into place, so a failure
// (returned as its text) leaves the installed program as it was.
std::optional<std::string> extract_package(const std::string& package, const std::string& app_dir);

// Beside the app folder, on the same file system, hidden from the launcher.
std::string staging_folder(const std::string& app_dir);
