#include "main/shell/picture_work.h"

#include <algorithm>
#include <utility>

#include "graphics/canvas.h"
#include "main/shell/shell.h"
#include "main/shell/spawn.h"
#include "main/workers/image_fetch_worker.h"

NewPictureWork begin_picture_work(Shell& shell, bool decode_only) {
    NewPictureWork work{shell.next_picture_job++, make_stop_flag()};
    shell.picture_work.push_back(PictureWork{work.job, shell.app.page_key, decode_only, StopOnDrop(work.stop)});
    return work;
}

void end_picture_work(Shell& shell, std::uint64_t job) {
    auto& all = shell.picture_work;
    all.erase(std::remove_if(all.begin(), all.end(), [job](const PictureWork& w) { return w.job == job; }), all.end());
}

void call_off_other_pictures(Shell& shell) {
    const std::string& shown = shell.app.page_key;
    if (shell.pictures_for == shown) return;
    shell.pictures_for = shown;
    // What the last page asked for is no longer needed; the new page's drawing asks for its own.
    shell.canvas.image_cache.wanted.clear();
    auto& all = shell.picture_work;
    all.erase(std::remove_if(all.begin(), all.end(), [&shown](const PictureWork& w) { return w.page_key != shown; }),
              all.end());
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
    if (cache.wanted.empty()) return;
    const auto running = static_cast<std::size_t>(std::count_if(
        shell.picture_work.begin(), shell.picture_work.end(), [](const PictureWork& w) { return w.decode_only; }));
    if (running >= MAX_PICTURE_REDECODES) return;
    for (WantedPicture& wanted : take_wanted_pictures(cache, MAX_PICTURE_REDECODES - running)) {
        const NewPictureWork work = begin_picture_work(shell, true);
        spawn_detached([wanted = std::move(wanted), page_url = shell.app.page_key, job = work.job, stop = work.stop,
                        sender = shell.channels.image_sender]() mutable {
            const StopScope scope(stop);
            picture_decode_worker(std::move(wanted), std::move(page_url), job, std::move(sender));
        });
    }
}
