/*
 * Installs an update: the package is fetched by a tracked curl that speaks only https, checked for
 * a minimum size, extracted into the app folder and removed, and then the binaries and launch
 * script are made executable. Progress goes out at 15, 50, 75, 95 and 100, followed by UpdateDone;
 * the first step that fails sends one UpdateFailed and ends the install.
 */
#include <unistd.h>

#include <cstdio>

#include "main/files.h"
#include "main/install/update_install.h"
#include "main/workers/running_downloads.h"
#include "main/workers/update_workers.h"
#include "web_engine/curl_process.h"

namespace {

// "chmod +x" over the binaries folder's entries and the launch script.
void make_executable(const std::string& app_dir) {
    std::vector<std::string> argv = {"chmod", "+x"};
    const std::string bin = folder_join(app_dir, "bin");
    for (const std::string& name : folder_entries(bin).value_or(std::vector<std::string>{})) {
        // Names starting with a dot are left out.
        if (!name.starts_with('.')) argv.push_back(folder_join(bin, name));
    }
    argv.push_back(folder_join(app_dir, "launch.sh"));
    run_status(argv);
}

}  // namespace

std::string app_dir_join(std::string_view name) { return folder_join(APP_DIR, name); }

void install_update(const std::string& url, const std::string& version, const Sender<UpdateEvent>& sender,
                    const InstallPaths& paths) {
    // Returns void, so `return failed(...)` sends the failure and leaves in one statement.
    const auto failed = [&](std::string text) { sender.send(UpdateFailed{std::move(text)}); };
    std::fprintf(stderr, "[Updater] Starting download from: %s\n", url.c_str());
    sender.send(UpdateProgress{15});

    const auto argument = curl_url_argument(url);
    if (!argument) return failed("Lỗi kết nối tải: " + refused_address_text(url));
    // What arrives here is installed as our own code: certificates are checked (no "-k"), and
    // only https is spoken, redirects included.
    // Tracked as a download, so leaving the program stops curl and removes the package.
    int status = -1;
    {
        // An empty destination: a completed package keeps its download name for this function to
        // read and remove.
        TrackedDownload download(paths.package, "", 0);
        const auto started = download.start(curl_command({"-sL", "--max-time", "180", HTTPS_ONLY[0], HTTPS_ONLY[1],
                                                          HTTPS_ONLY[2], HTTPS_ONLY[3], "-o", paths.package, *argument}));
        if (!started) return failed("Lỗi kết nối tải: " + started.error);
        // A false start means leaving stopped the download first; status stays -1 and is reported
        // as a failure.
        if (*started) status = download.wait();
    }
    if (status != 0) return failed("Lỗi tải gói: exit code " + std::to_string(status));
    sender.send(UpdateProgress{50});

    const auto size = file_size(paths.package);
    if (!size) return failed("Không tìm thấy file tải về");
    // A package below the minimum size is removed and never extracted.
    if (*size < MIN_PACKAGE_SIZE) {
        unlink(paths.package.c_str());
        return failed(EMPTY_PACKAGE);
    }
    sender.send(UpdateProgress{75});

    std::fprintf(stderr, "[Updater] Extracting package into: %s\n", paths.app_dir.c_str());
    const auto error = extract_package(paths.package, paths.app_dir);
    // The package is removed whether or not extraction succeeded.
    unlink(paths.package.c_str());
    // EMPTY_PACKAGE from the extractor is passed on without the extraction prefix.
    if (error) return failed(*error == EMPTY_PACKAGE ? *error : "Lỗi giải nén: " + *error);
    sender.send(UpdateProgress{95});

    make_executable(paths.app_dir);
    sender.send(UpdateProgress{100});
    sender.send(UpdateDone{version});
}

// Uses install_update's default install paths.
void update_install_worker(std::string url, std::string version, Sender<UpdateEvent> sender) {
    install_update(url, version, sender);
}

void update_install_entry(std::string url, std::string version, Sender<UpdateEvent> sender) {
    update_install_worker(std::move(url), std::move(version), std::move(sender));
}
