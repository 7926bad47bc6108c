#include "main/shell/navigation.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "main/shell/spawn.h"
#include "web_engine/fetch_page.h"
#include "web_engine/sources/download_preparation.h"
#include "web_engine/text_bounds.h"

namespace {

// A page shown without a request key (none so far) falls back to its own address.
const std::string& page_cache_key(const AppState& app) { return app.page_key.empty() ? app.page->url : app.page_key; }

ThreadSlots page_load_slots{MAX_PAGE_LOADS};

// Starts the load of `pending` on a free load thread; false when all are busy.
bool try_start(PendingFetch& pending) {
    auto [sender, receiver] = make_channel<Page>();
    const bool started = spawn_in_slot(page_load_slots, [address = pending.url, sender = std::move(sender),
                                                         stop = pending.stop.flag()]() mutable {
        page_fetch_worker(std::move(address), std::move(sender), std::move(stop));
    });
    if (started) {
        pending.receiver = std::move(receiver);
        pending.waiting = false;
    }
    return started;
}

// Replaces any earlier load, which is thereby never started if it was still waiting.
void start_load(std::string_view address, AppState& app, std::optional<PendingFetch>& pending) {
    app.loading = true;
    pending.reset();
    pending = PendingFetch{std::string(address), Receiver<Page>(), true, StopOnDrop(make_stop_flag())};
    try_start(*pending);
}

}  // namespace

void show_page(AppState& app, Page page, std::string key) {
    app.page = std::move(page);
    app.page_key = std::move(key);
    app.screen = Screen::Page;
    app.loading = false;
}

void navigate_to(std::string_view requested, AppState& app, std::optional<PendingFetch>& pending, bool reload) {
    // An address too long to be fetched is kept only as far as it shows that: the history, the
    // cache, the load and the download dialog never hold a copy of a 16 MB one.
    const std::string_view address = bounded_address(requested);
    if (is_downloadable_url(address)) {
        std::fprintf(stderr, "[Native] Intercepted downloadable file URL: %.*s\n", static_cast<int>(address.size()),
                     address.data());
        prepare_download(app.download_request, address);
        return;
    }
    // Repeated presses on the address being loaded (auto-repeat, a second tap) add nothing.
    if (pending && pending->url == address) return;
    // Kept under the address it was asked for, which Back and the history use: a search page's
    // own url field is not that address. Pictures still being fetched for it are called off; the
    // copy keeps them as asked for, and shown again it fetches them anew.
    if (!reload && app.page) app.page_cache.insert_or_assign(page_cache_key(app), *app.page);
    if (app.history.empty() || app.history.back() != address) app.history.emplace_back(address);

    if (const Page* cached = app.page_cache.find(std::string(address))) {
        show_page(app, clone_page(*cached), std::string(address));
        pending.reset();
        return;
    }
    start_load(address, app, pending);
}

bool start_waiting_load(std::optional<PendingFetch>& pending) {
    return pending && pending->waiting && try_start(*pending);
}

std::size_t page_loads_running() { return page_load_slots.running.load(); }

void cancel_load(AppState& app, std::optional<PendingFetch>& pending) {
    pending.reset();
    app.loading = false;
}

void go_back(AppState& app, std::optional<PendingFetch>& pending) {
    if (pending) {
        cancel_load(app, pending);
        app.screen = app.page ? Screen::Page : Screen::Home;
        return;
    }
    if (app.history.size() <= 1) {
        app.history.clear();
        app.screen = Screen::Home;
        return;
    }
    app.history.pop_back();
    const std::string previous = app.history.back();
    if (const Page* cached = app.page_cache.find(previous)) {
        show_page(app, clone_page(*cached), previous);
        return;
    }
    navigate_to(previous, app, pending, false);
}

void page_fetch_worker(std::string address, Sender<Page> sender, StopFlag stop) {
    // One answer is read into a page at a time: reading a large one takes several times its
    // size, and loads replaced while they read would otherwise add theirs up. A load called off
    // while it waits for its turn never starts.
    static std::mutex reading;
    const std::lock_guard<std::mutex> turn(reading);
    if (*stop) return;
    const StopScope scope(stop);
    Page page = fetch_page(address);
    if (!work_stopped()) sender.send(std::move(page));
}
