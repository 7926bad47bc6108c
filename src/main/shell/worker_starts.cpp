/*
 * Starts workers from the state the dialogs leave behind. Each start takes its request out of
 * AppState, records it, shows a toast and spawns a detached thread. The thread holds moved strings
 * and a copy of the loop's sender, and its answers come back through the worker_results functions.
 */
#include "main/shell/worker_starts.h"

#include <string>
#include <utility>

#include "main/shell/shell.h"
#include "main/shell/spawn.h"
#include "main/workers/download_worker.h"
#include "main/workers/update_workers.h"
#include "ui/toast.h"
#include "web_engine/sources/catalogue.h"

void start_download(Shell& shell) {
    AppState& app = shell.app;
    // Requires download_request to hold a value; it is emptied right after the move.
    DownloadRequest request = std::move(*app.download_request);
    app.download_request.reset();
    // Post-increment: this download takes the current id and the next one gets a fresh number, so
    // the worker's events match only this row.
    const std::uint64_t id = app.next_download_id++;
    app.downloads.push_back(DownloadEntry{request.url, request.file_name, request.dest_path, std::nullopt, id, 0, 0,
                                          DOWNLOAD_RUNNING, 0});
    show_toast(app, "⬇ Bắt đầu tải: " + request.file_name + "...", TOAST_INFO);
    // The dest and url strings are moved into the thread, and the sender is a copy, so the loop's
    // own sender stays open.
    spawn_detached([dest = std::move(request.dest_path), url = std::move(request.url), id,
                    sender = shell.channels.download_sender]() mutable {
        download_worker(std::move(dest), std::move(url), id, std::move(sender));
    });
}

void start_update_check(Shell& shell) {
    show_toast(shell.app, std::string("Đang kết nối ") + CATALOGUE_HOST + "...", TOAST_INFO);
    spawn_detached([sender = shell.channels.update_sender]() mutable { update_check_worker(std::move(sender)); });
}

// A second install over a running one would overwrite the package and the app folder under it.
void start_update_install(Shell& shell) {
    AppState& app = shell.app;
    // The info is taken and cleared even when an install already runs, so the refused request is
    // dropped rather than kept.
    UpdateInfo info = std::move(*app.update_info);
    app.update_info.reset();
    if (app.update_running) return;
    app.update_running = true;
    // Starts at 10, below the worker's first stage of 15.
    app.update_percent = 10;
    show_toast(app, "Bắt đầu tải bản cập nhật...", TOAST_INFO);
    spawn_detached([url = std::move(info.download_url), version = std::move(info.version),
                    sender = shell.channels.update_sender]() mutable {
        update_install_entry(std::move(url), std::move(version), std::move(sender));
    });
}
