#include "main/shell/pictures.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "graphics/canvas.h"
#include "graphics/layout.h"
#include "main/shell/shell.h"
#include "main/shell/spawn.h"
#include "main/workers/image_fetch_worker.h"
#include "web_engine/sources/download_preparation.h"

namespace {

const Block* image_block(const AppState& app, std::size_t index) {
    if (!app.page || index >= app.page->blocks.size()) return nullptr;
    const Block& block = app.page->blocks[index];
    return block.image_url ? &block : nullptr;
}

// Pictures being fetched now, by address. Each fetch thread takes its address off when it ends,
// so a picture is never fetched twice at once (a page shown again fetches what was called off
// once the old fetch has let go of its address).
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

// A picture fetched but not shown (its file was refused or could not be decoded) is asked for
// again by pressing its row: it is fetched anew rather than taken from the cached file.
bool shown_or_showable(const Shell& shell, const Block& block) {
    return block.image_loaded && !(block.local_path && picture_failed(shell.canvas.image_cache, *block.local_path));
}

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

NewPictureWork begin_work(Shell& shell, PictureWork work) {
    NewPictureWork started{shell.next_picture_job++, make_stop_flag()};
    work.job = started.job;
    work.page_key = shell.app.page_key;
    work.stop = StopOnDrop(started.stop);
    shell.picture_work.push_back(std::move(work));
    return started;
}

bool fetching_block(const Shell& shell, std::size_t index) {
    return std::any_of(shell.picture_work.begin(), shell.picture_work.end(),
                       [index](const PictureWork& w) { return !w.decode_only && w.block_index == index; });
}

// The blocks of the page shown anew whose pictures were being fetched when it was left.
void queue_interrupted_fetches(Shell& shell) {
    shell.fetches_to_resume.clear();
    if (!shell.app.page) return;
    const std::vector<Block>& blocks = shell.app.page->blocks;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].image_requested && !blocks[i].image_loaded && !fetching_block(shell, i)) {
            shell.fetches_to_resume.push_back(i);
        }
    }
}

// Fetches again the picture of block `index` of the shown page, whose fetch was called off when
// the page was left; true once started or no longer wanted, false when it cannot start yet.
bool resume_image_fetch(Shell& shell, std::size_t index) {
    const Block* found = image_block(shell.app, index);
    if (!found || !found->image_requested || found->image_loaded) return true;
    if (!claim_image(*found->image_url)) return false;
    launch_image_fetch(shell, index, true);
    return true;
}

// A fetch that cannot start yet (its address is still held by the fetch called off, or every
// fetch thread is busy) is tried again at the next pass.
void resume_fetches(Shell& shell) {
    std::erase_if(shell.fetches_to_resume, [&shell](std::size_t index) { return resume_image_fetch(shell, index); });
}

// A decoder that could not be started leaves the picture to be asked for again after a pause.
void note_postponed(Shell& shell, const PictureLoad& picture) {
    if (picture.failure.kind == PictureFailure::Kind::Postponed && !picture.image) {
        shell.decodes_paused_until = MonotonicClock::now() + DECODE_RETRY_PAUSE;
    }
}

// Pixels decoded again for a picture of the shown page; one that had no size yet lays the page
// out again.
void apply_reloaded_picture(Shell& shell, ImageResult& result) {
    ImageCache& cache = shell.canvas.image_cache;
    const std::string& path = *result.path;
    const bool sized_now = picture_info(cache, path).status == PictureStatus::Unknown && is_verdict(result.picture);
    note_postponed(shell, result.picture);
    store_picture(cache, path, std::move(result.picture));
    if (sized_now) relayout_page(shell);
    shell.dirty = true;
}

void apply_fetched_picture(Shell& shell, ImageResult& result) {
    Block& block = shell.app.page->blocks[result.block_index];
    block.image_requested = false;
    if (result.path) {
        // The file is new: whatever was decoded or refused under its name before no longer holds.
        forget_picture(shell.canvas.image_cache, *result.path);
        note_postponed(shell, result.picture);
        store_picture(shell.canvas.image_cache, *result.path, std::move(result.picture));
        block.local_path = std::move(result.path);
        block.image_loaded = true;
    } else {
        block.text += " (Không thể tải ảnh)";
    }
    relayout_page(shell);
    shell.dirty = true;
}

}  // namespace

std::size_t image_fetches_running() {
    FetchingImages& fetching = fetching_images();
    std::lock_guard lock(fetching.mutex);
    return fetching.urls.size();
}

NewPictureWork begin_picture_fetch(Shell& shell, std::size_t block_index) {
    PictureWork work;
    work.block_index = block_index;
    return begin_work(shell, std::move(work));
}

bool end_picture_work(Shell& shell, std::uint64_t job) {
    return std::erase_if(shell.picture_work, [job](const PictureWork& w) { return w.job == job; }) != 0;
}

std::string page_showing_pictures(const Shell& shell) {
    const AppState& app = shell.app;
    return app.screen == Screen::Page && app.page ? app.page_key : std::string();
}

void call_off_other_pictures(Shell& shell) {
    const std::string shown = page_showing_pictures(shell);
    if (shell.pictures_for != shown) {
        shell.pictures_for = shown;
        // What the last page asked for is no longer needed; the new page's drawing asks for its own.
        ImageCache& cache = shell.canvas.image_cache;
        cache.wanted.clear();
        std::erase_if(shell.picture_work, [&](const PictureWork& w) {
            if (w.page_key == shown) return false;
            if (w.decode_only) cache.decoding.erase(w.path);  // asked for again when shown again
            return true;
        });
        queue_interrupted_fetches(shell);
    }
    if (!shown.empty()) resume_fetches(shell);
}

bool refresh_outdated_layout(Shell& shell) {
    ImageCache& cache = shell.canvas.image_cache;
    if (!cache.layout_outdated) return false;
    cache.layout_outdated = false;
    relayout_page(shell);
    return true;
}

void start_wanted_decodes(Shell& shell) {
    ImageCache& cache = shell.canvas.image_cache;
    if (cache.wanted.empty() || shell.pictures_for.empty()) return;
    if (MonotonicClock::now() < shell.decodes_paused_until) return;
    const auto running = static_cast<std::size_t>(std::count_if(
        shell.picture_work.begin(), shell.picture_work.end(), [](const PictureWork& w) { return w.decode_only; }));
    if (running >= MAX_PICTURE_REDECODES) return;
    for (WantedPicture& wanted : take_wanted_pictures(cache, MAX_PICTURE_REDECODES - running)) {
        PictureWork work;
        work.decode_only = true;
        work.path = wanted.path;
        const NewPictureWork started = begin_work(shell, std::move(work));
        spawn_detached([wanted = std::move(wanted), page_url = shell.app.page_key, job = started.job,
                        stop = started.stop, sender = shell.channels.image_sender]() mutable {
            const StopScope scope(stop);
            picture_decode_worker(std::move(wanted), std::move(page_url), job, std::move(sender));
        });
    }
}

void start_image_fetch(Shell& shell, std::size_t index) {
    const Block* found = image_block(shell.app, index);
    if (!found || found->image_requested || shown_or_showable(shell, *found) || !claim_image(*found->image_url)) return;
    launch_image_fetch(shell, index, !found->image_loaded);
    relayout_page(shell);
}

bool save_image(Shell& shell, std::size_t index) {
    const Block* block = image_block(shell.app, index);
    if (!block) return false;
    const std::string url = *block->image_url;
    prepare_download(shell.app.download_request, url);
    return true;
}

// A picture belongs to the page it was asked for: a result of work called off (the user has moved
// on, or left the page's screen) is dropped, and the page asks again when it is shown again.
// Pictures come decoded: the frame loop only stores them and lays the page out, one per pass.
void apply_image_results(Shell& shell) {
    ImageResult result;
    while (shell.channels.images.try_recv(result) == RecvStatus::Value) {
        if (!end_picture_work(shell, result.job)) continue;
        if (result.reloaded) {
            if (!result.path) continue;
            apply_reloaded_picture(shell, result);
            return;
        }
        const AppState& app = shell.app;
        if (!app.page || result.page_url != app.page_key || result.block_index >= app.page->blocks.size()) continue;
        apply_fetched_picture(shell, result);
        return;
    }
}
