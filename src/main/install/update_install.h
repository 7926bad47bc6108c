#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "main/channel.h"
#include "main/update_event.h"

// Where this program lives on the card, and where its update package is downloaded to.
inline constexpr const char* APP_DIR = "/mnt/SDCARD/Apps/nimbra";
inline constexpr const char* UPDATE_PACKAGE = "/tmp/nimbra-update.zip";
// Anything smaller is an error page or a broken download, not a release.
inline constexpr std::uint64_t MIN_PACKAGE_SIZE = 50'000;
// The failure of a download too small to be a release, and of a package with no file to install.
inline constexpr const char* EMPTY_PACKAGE = "Gói tải về bị lỗi hoặc rỗng";

struct InstallPaths {
    std::string app_dir = APP_DIR;
    std::string package = UPDATE_PACKAGE;
};

// Called before every step of an install that changes the card. A non-zero errno makes that step
// fail as the system would; throwing abandons the install where it stands, as a kill would.
// Tests use it to cut an install off at each point; the program passes none.
using InstallSeam = std::function<int()>;

// Downloads the package and installs it, sending the stages 15, 50, 75, 95 and 100 and then
// UpdateDone, or UpdateFailed at the first failure.
void install_update(const std::string& url, const std::string& version, const Sender<UpdateEvent>& sender,
                    const InstallPaths& paths = {});

// Unpacks the package over the app folder, all or nothing. Every entry is first written and
// synced in a staging folder beside the app folder; a journal then records the moves before
// the first one, every folder is made, and the files move in with the entry points the console
// starts (top-level scripts, config.json, launch.sh last) after everything they name. Each file
// it replaces is kept (a second link, or a synced copy on cards without hard links) before the
// new one is renamed over it, so every path always holds a whole file, old or new. Nothing is
// written through a symbolic link. A failure (returned as its text, to be shown after "Lỗi giải
// nén: " except EMPTY_PACKAGE, for a package with no file to install) puts every replaced file
// back and removes the folders the install made.
std::optional<std::string> extract_package(const std::string& package, const std::string& app_dir,
                                           const InstallSeam& seam = {});

// Finishes or undoes an install that was cut off (a kill, a power cut), from its journal, or
// removes what the clean-up of a finished one left, and writes one "[Updater] …" line saying
// which. A staging folder without a usable journal is removed, but old files kept in it are put
// back where no file stands or left in place. With no install pending this is two failed stats.
void recover_install(const std::string& app_dir, const InstallSeam& seam = {});

// Beside the app folder, on the same file system, hidden from the launcher.
std::string staging_folder(const std::string& app_dir);
