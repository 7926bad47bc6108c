#include "main/shell/navigation.h"

#include <cstdio>
#include <utility>

#include "main/shell/spawn.h"
#include "web_engine/fetch_page.h"
#include "web_engine/sources/download_preparation.h"

namespace {

// The copy kept for a page being left. Pictures still being fetched for it will not reach the
// copy (results go to the shown page only), so it forgets those requests: restored later, the
// placeholders can be asked for again instead of showing "loading" for ever.
Page copy_for_cache(const Page& page) {
    Page copy = clone_page(page);
    for (Block& block : copy.blocks) {
        if (!block.image_loaded) block.image_requested = false;
    }
    for (DisplayLine& line : copy.lines) line.image_loading = false;
    return copy;
}

void start_load(std::string_view address, AppState& app, std::optional<PendingFetch>& pending) {
    app.loading = true;
    auto [sender, receiver] = make_channel<Page>();
    spawn_detached([address = std::string(address), sender = std::move(sender)]() mutable {
        page_fetch_worker(std::move(address), std::move(sender));
    });
    pending.reset();
    pending = PendingFetch{std::string(address), std::move(receiver)};
}

}  // namespace

void show_page(AppState& app, Page page, std::string key) {
    app.page = std::move(page);
    app.page_key = std::move(key);
    app.screen = Screen::Page;
    app.loading = false;
}

void navigate_to(std::string_view address, AppState& app, std::optional<PendingFetch>& pending, bool reload) {
    if (is_downloadable_url(address)) {
        std::fprintf(stderr, "[Native] Intercepted downloadable file URL: %.*s\n", static_cast<int>(address.size()),
                     address.data());
        prepare_download(app.download_request, address);
        return;
    }
    if (!reload && app.page) app.page_cache.insert_or_assign(app.page->url, copy_for_cache(*app.page));
    if (app.history.empty() || app.history.back() != address) app.history.emplace_back(address);

    if (auto cached = app.page_cache.find(std::string(address)); cached != app.page_cache.end()) {
        show_page(app, clone_page(cached->second), std::string(address));
        pending.reset();
        return;
    }
    start_load(address, app, pending);
}

void go_back(AppState& app, std::optional<PendingFetch>& pending) {
    if (pending) {
        pending.reset();
        app.loading = false;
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
    if (auto cached = app.page_cache.find(previous); cached != app.page_cache.end()) {
        show_page(app, clone_page(cached->second), previous);
        return;
    }
    navigate_to(previous, app, pending, false);
}

void page_fetch_worker(std::string address, Sender<Page> sender) { sender.send(fetch_page(address)); }
