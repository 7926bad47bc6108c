/*
 * Tracks the background picture work (fetches and re-decodes) for the shown page in
 * shell.picture_work, each entry holding a job number, the page key and the StopOnDrop side of a
 * stop flag. begin_work registers an entry before its thread is spawned, and end_picture_work
 * removes it when a result arrives, returning false for work already called off.
 * call_off_other_pictures is the switching point: when the page that may load pictures changes, it
 * drops entries for other pages, clears wanted decodes and queues interrupted fetches to resume.
 * start_wanted_decodes then spawns decode threads, keeping at most MAX_PICTURE_REDECODES running.
 */
#include "main/shell/picture_work.h"

#include <algorithm>
#include <utility>

#include "graphics/canvas.h"
#include "main/shell/shell.h"
#include "main/shell/spawn.h"
#include "main/shell/worker_starts.h"
#include "main/workers/image_fetch_worker.h"

namespace {

// Job numbers come from shell.next_picture_job, so each new work gets the next one; the entry
// keeps the dropping side of the flag and the caller's thread watches the StopFlag.
NewPictureWork begin_work(Shell& shell, PictureWork work) {
    NewPictureWork started{shell.next_picture_job++, make_stop_flag()};
    work.job = started.job;
    work.page_key = shell.app.page_key;
    work.stop = StopOnDrop(started.stop);
    shell.picture_work.push_back(std::move(work));
    return started;
}

// True while a fetch, not a decode, for block `index` is still registered.
bool fetching_block(const Shell& shell, std::size_t index) {
    return std::any_of(shell.picture_work.begin(), shell.picture_work.end(),
                       [index](const PictureWork& w) { return !w.decode_only && w.block_index == index; });
}

// The blocks of the page shown anew whose pictures were being fetched when it was left.
void queue_interrupted_fetches(Shell& shell) {
    // Rebuilt on each page switch: a block asked for but not loaded goes on the list only if no
    // fetch for it is still registered, so it is not fetched twice.
    shell.fetches_to_resume.clear();
    if (!shell.app.page) return;
    const std::vector<Block>& blocks = shell.app.page->blocks;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].image_requested && !blocks[i].image_loaded && !fetching_block(shell, i)) {
            shell.fetches_to_resume.push_back(i);
        }
    }
}

// A fetch that cannot start yet (its address is still held by the fetch called off, or every
// fetch thread is busy) is tried again at the next pass.
void resume_fetches(Shell& shell) {
    // Entries that resume_image_fetch reports as started or no longer wanted leave the list.
    std::erase_if(shell.fetches_to_resume, [&shell](std::size_t index) { return resume_image_fetch(shell, index); });
}

}  // namespace

NewPictureWork begin_picture_fetch(Shell& shell, std::size_t block_index) {
    PictureWork work;
    work.block_index = block_index;
    return begin_work(shell, std::move(work));
}

// erase_if returns how many entries it removed: zero means the job had been called off, so its
// result is dropped.
bool end_picture_work(Shell& shell, std::uint64_t job) {
    return std::erase_if(shell.picture_work, [job](const PictureWork& w) { return w.job == job; }) != 0;
}

std::string page_showing_pictures(const Shell& shell) {
    const AppState& app = shell.app;
    // Empty when another screen covers the page or there is no page, so an empty pictures_for
    // means no picture work may start.
    return app.screen == Screen::Page && app.page ? app.page_key : std::string();
}

void call_off_other_pictures(Shell& shell) {
    const std::string shown = page_showing_pictures(shell);
    // Acts only when the shown page changes, for example page A to the keyboard screen (key
    // becomes "") and back to A.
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
    // Retried on every call while a page is shown, since a queued fetch may be waiting for a free
    // thread or for its address.
    if (!shown.empty()) resume_fetches(shell);
}

bool refresh_outdated_layout(Shell& shell) {
    ImageCache& cache = shell.canvas.image_cache;
    if (!cache.layout_outdated) return false;
    // Cleared before relayout_page, so if layout marks it again it stays set for a later call.
    cache.layout_outdated = false;
    relayout_page(shell);
    return true;
}

void start_wanted_decodes(Shell& shell) {
    ImageCache& cache = shell.canvas.image_cache;
    if (cache.wanted.empty() || shell.pictures_for.empty()) return;
    // Set by a decoder that could not be started, pausing all new decodes.
    if (MonotonicClock::now() < shell.decodes_paused_until) return;
    // Free slots: with 1 decode running at most 2 wanted pictures are taken this pass; with 3
    // running none are.
    const auto running = static_cast<std::size_t>(std::count_if(
        shell.picture_work.begin(), shell.picture_work.end(), [](const PictureWork& w) { return w.decode_only; }));
    if (running >= MAX_PICTURE_REDECODES) return;
    for (WantedPicture& wanted : take_wanted_pictures(cache, MAX_PICTURE_REDECODES - running)) {
        PictureWork work;
        work.decode_only = true;
        work.path = wanted.path;
        const NewPictureWork started = begin_work(shell, std::move(work));
        // The thread gets its own copies of the page key, job, stop flag and sender, and runs the
        // decode under a StopScope of the work's flag.
        spawn_detached([wanted = std::move(wanted), page_url = shell.app.page_key, job = started.job,
                        stop = started.stop, sender = shell.channels.image_sender]() mutable {
            const StopScope scope(stop);
            picture_decode_worker(std::move(wanted), std::move(page_url), job, std::move(sender));
        });
    }
}
