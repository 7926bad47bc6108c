#include "main/shell/worker_starts.h"

#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "graphics/canvas.h"
#include "graphics/layout.h"
#include "main/shell/picture_work.h"
#include "main/shell/shell.h"
#include "main/shell/spawn.h"
#include "main/workers/download_worker.h"
#include "main/workers/image_fetch_worker.h"
#include "main/workers/update_workers.h"
#include "ui/toast.h"
#include "web_engine/sources/catalogue.h"
#include "web_engine/sources/download_preparation.h"

namespace {

const Block* image_block(const AppState& app, std::size_t index) {
    if (!app.page || index >= app.page->blocks.size()) return nullptr;
    const Block& block = app.page->blocks[index];
    return block.image_url ? &block : nullptr;
}

// Pictures being fetched now, by address. Each fetch thread takes its address off when it ends,
// so a picture is never fetched twice at once (a page left and opened again forgets its requests).
struct FetchingImages {
    std::mutex mutex;
    std::set<std::string> urls;
};

// Never destroyed: detached fetch threads may still end after the program's own end.
FetchingImages& fetching_images() {
    static auto* fetching = new FetchingImages;
    return *fetching;
}

// Claims `url` for a new fetch thread; false when it is being fetched or all fetch threads run.
bool claim_image(const std::string& url) {
    FetchingImages& fetching = fetching_images();
    std::lock_guard lock(fetching.mutex);
    if (fetching.urls.size() >= MAX_IMAGE_FETCHES || fetching.urls.count(url)) return false;
    fetching.urls.insert(url);
    return true;
}

void release_image(const std::string& url) {
    FetchingImages& fetching = fetching_images();
    std::lock_guard lock(fetching.mutex);
    fetching.urls.erase(url);
}

}  // namespace

std::size_t image_fetches_running() {
    FetchingImages& fetching = fetching_images();
    std::lock_guard lock(fetching.mutex);
    return fetching.urls.size();
}

void start_download(Shell& shell) {
    AppState& app = shell.app;
    DownloadRequest request = std::move(*app.download_request);
    app.download_request.reset();
    const std::uint64_t id = app.next_download_id++;
    app.downloads.push_back(DownloadEntry{request.url, request.file_name, request.dest_path, std::nullopt, id, 0, 0,
                                          DOWNLOAD_RUNNING, 0});
    show_toast(app, "⬇ Bắt đầu tải: " + request.file_name + "...", TOAST_INFO);
    spawn_detached([dest = std::move(request.dest_path), url = std::move(request.url), id,
                    sender = shell.channels.download_sender]() mutable {
        download_worker(std::move(dest), std::move(url), id, std::move(sender));
    });
}

// A picture fetched but not shown (its file was refused or could not be decoded) is asked for
// again by pressing its row: it is fetched anew rather than taken from the cached file.
bool shown_or_showable(const Shell& shell, const Block& block) {
    return block.image_loaded && !(block.local_path && image_failed(shell.canvas.image_cache, *block.local_path));
}

namespace {

// Fetches the picture of block `index`, whose address has been claimed, on a thread of its own.
void launch_image_fetch(Shell& shell, std::size_t index, bool reuse) {
    Block& block = shell.app.page->blocks[index];
    block.image_loaded = false;
    block.image_requested = true;
    const NewPictureWork work = begin_picture_fetch(shell, index);
    ImageFetch fetch{*block.image_url, index, shell.app.page_key, picture_fit_width(shell.layout_width), reuse,
                     work.job};
    spawn_detached([fetch = std::move(fetch), sender = shell.channels.image_sender, stop = work.stop]() mutable {
        const std::string claimed = fetch.url;
        {
            const StopScope scope(stop);
            image_fetch_worker(std::move(fetch), std::move(sender));
        }
        release_image(claimed);
    });
}

}  // namespace

void start_image_fetch(Shell& shell, std::size_t index) {
    const Block* found = image_block(shell.app, index);
    if (!found || found->image_requested || shown_or_showable(shell, *found) || !claim_image(*found->image_url)) return;
    launch_image_fetch(shell, index, !found->image_loaded);
    relayout_page(shell);
}

bool resume_image_fetch(Shell& shell, std::size_t index) {
    const Block* found = image_block(shell.app, index);
    if (!found || !found->image_requested || found->image_loaded) return true;
    if (!claim_image(*found->image_url)) return false;
    launch_image_fetch(shell, index, true);
    return true;
}

bool save_image(Shell& shell, std::size_t index) {
    const Block* block = image_block(shell.app, index);
    if (!block) return false;
    const std::string url = *block->image_url;
    prepare_download(shell.app.download_request, url);
    return true;
}

void start_update_check(Shell& shell) {
    show_toast(shell.app, std::string("Đang kết nối ") + CATALOGUE_HOST + "...", TOAST_INFO);
    spawn_detached([sender = shell.channels.update_sender]() mutable { update_check_worker(std::move(sender)); });
}

// A second install over a running one would overwrite the package and the app folder under it.
void start_update_install(Shell& shell) {
    AppState& app = shell.app;
    UpdateInfo info = std::move(*app.update_info);
    app.update_info.reset();
    if (app.update_running) return;
    app.update_running = true;
    app.update_percent = 10;
    show_toast(app, "Bắt đầu tải bản cập nhật...", TOAST_INFO);
    spawn_detached([url = std::move(info.download_url), version = std::move(info.version),
                    sender = shell.channels.update_sender]() mutable {
        update_install_entry(std::move(url), std::move(version), std::move(sender));
    });
}
