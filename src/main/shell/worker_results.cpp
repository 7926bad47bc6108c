/*
 * Drains the worker channels once per pass without blocking and applies each answer to the app
 * state. Download and update channels are emptied in a loop, while headlines and the pending page
 * take at most one value per call. Download events find their row by id, and an id with no row
 * still shows its finish toast. Every change sets shell.dirty so that the pass draws a frame.
 */
#include "main/shell/worker_results.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "graphics/canvas.h"
#include "graphics/layout.h"
#include "main/shell/navigation.h"
#include "main/shell/shell.h"
#include "ui/toast.h"
#include "web_engine/text/text_utils.h"

namespace {

// Linear search by id; null when no entry has that id. The pointer is used at once, before the
// list changes.
DownloadEntry* find_download(AppState& app, std::uint64_t id) {
    auto it = std::find_if(app.downloads.begin(), app.downloads.end(), [id](const DownloadEntry& e) { return e.id == id; });
    return it == app.downloads.end() ? nullptr : &*it;
}

void apply_progress(Shell& shell, const DownloadProgress& progress) {
    DownloadEntry* entry = find_download(shell.app, progress.id);
    if (!entry) return;
    entry->received = progress.received;
    entry->total = progress.total;
    // A zero total means the size is unknown, so percent keeps its last value. For example, 750 of
    // 1000 bytes gives 75, and the min holds a count past the total at 100.
    if (progress.total != 0) {
        const double percent = static_cast<double>(progress.received) / static_cast<double>(progress.total) * 100.0;
        entry->percent = static_cast<std::uint8_t>(std::min(percent, 100.0));
    }
    shell.dirty = true;
}

void apply_finish(Shell& shell, const DownloadFinished& finish) {
    DownloadEntry* entry = find_download(shell.app, finish.id);
    // The name is copied so the toast can be built even with no row: an unknown id gets a fixed
    // name and a size of zero.
    const std::string name = entry ? entry->name : "Tệp tin";
    if (finish.success) {
        if (entry) {
            entry->state = DOWNLOAD_DONE;
            entry->percent = 100;
            shell.dirty = true;
        }
        const std::string size = format_file_size(entry ? entry->received : 0);
        show_toast(shell.app, "✓ Đã tải xong: " + name + " (" + size + ")", TOAST_SUCCESS);
        return;
    }
    if (entry) {
        entry->state = DOWNLOAD_FAILED;
        entry->error = finish.error;
        shell.dirty = true;
    }
    // A failure with no error text falls back to a fixed message.
    show_toast(shell.app, "✕ Tải thất bại: " + finish.error.value_or("Thất bại"), TOAST_ERROR);
}

void apply_update_event(AppState& app, UpdateEvent& event) {
    if (auto* checked = std::get_if<UpdateChecked>(&event)) {
        // Read before the move below, which leaves checked->info emptied.
        const bool newer = checked->info.is_newer;
        const std::string version = checked->info.version;
        // Stored whether newer or not; only the toast differs.
        app.update_info = std::move(checked->info);
        if (newer) {
            show_toast(app, "Phát hiện bản mới " + version_text(version) + " từ Store!", TOAST_SUCCESS);
        } else {
            show_toast(app, std::string("✓ Đã là bản mới nhất (v") + CURRENT_VERSION + ")", TOAST_INFO);
        }
    } else if (auto* failed = std::get_if<UpdateCheckFailed>(&event)) {
        show_toast(app, "Lỗi kiểm tra cập nhật: " + failed->error, TOAST_ERROR);
    } else if (auto* progress = std::get_if<UpdateProgress>(&event)) {
        app.update_percent = progress->percent;
    } else if (auto* done = std::get_if<UpdateDone>(&event)) {
        app.update_running = false;
        // Clearing the info drops the finished update so it is not offered again.
        app.update_info.reset();
        show_toast(app, "✓ Cập nhật thành công " + version_text(done->version) + "! Nhấn [MENU] để khởi động lại.", TOAST_SUCCESS);
    } else if (auto* install_failed = std::get_if<UpdateFailed>(&event)) {
        app.update_running = false;
        show_toast(app, "✕ Lỗi cập nhật: " + install_failed->error, TOAST_ERROR);
    }
}

}  // namespace

void receive_headlines(Shell& shell) {
    std::vector<NewsItem> news;
    // One batch per pass; when the channel is empty or disconnected, the current news stays.
    if (shell.channels.headlines.try_recv(news) != RecvStatus::Value) return;
    std::fprintf(stderr, "[News] Received %zu fresh Vietnam headlines from RSS\n", news.size());
    shell.app.news = std::move(news);
    shell.dirty = true;
}

void receive_pending_page(Shell& shell) {
    if (!shell.pending) return;
    // Set before the early returns below, so even a pass that receives nothing redraws.
    shell.dirty = true;  // the loading box is drawn every pass while a load is pending
    // A waiting load stops here until start_waiting_load returns true.
    if (shell.pending->waiting && !start_waiting_load(shell.pending)) return;
    Page page;
    switch (shell.pending->receiver.try_recv(page)) {
        case RecvStatus::Empty: return;
        // The worker ended without sending a page: loading stops and the pending fetch is dropped,
        // so nothing new is shown.
        case RecvStatus::Disconnected:
            shell.app.loading = false;
            shell.pending.reset();
            return;
        case RecvStatus::Value: break;
    }
    // Laid out at the same sizes relayout_page uses, before it goes on screen.
    layout_page(page, shell.canvas, shell.layout_width, shell.height, shell.app.font_scale);
    // Taken before reset, which destroys the pending fetch and its url.
    std::string key = std::move(shell.pending->url);
    shell.pending.reset();
    // The page on the screen goes before the new one is copied: the old page, the new one and
    // its copy are never all held at once.
    show_page(shell.app, std::move(page), key);
    // The cache keeps a copy of the laid-out page under its address.
    shell.app.page_cache.insert_or_assign(key, *shell.app.page);
}

void apply_download_events(Shell& shell) {
    DownloadEvent event;
    while (shell.channels.downloads.try_recv(event) == RecvStatus::Value) {
        if (const auto* progress = std::get_if<DownloadProgress>(&event)) {
            apply_progress(shell, *progress);
        } else {
            // Any event that is not progress is read as DownloadFinished.
            apply_finish(shell, std::get<DownloadFinished>(event));
        }
    }
}

void apply_update_events(Shell& shell) {
    UpdateEvent event;
    while (shell.channels.updates.try_recv(event) == RecvStatus::Value) {
        apply_update_event(shell.app, event);
        // Every update event redraws, progress included.
        shell.dirty = true;
    }
}
