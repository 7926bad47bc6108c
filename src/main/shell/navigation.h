#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "main/app_state.h"
#include "main/channel.h"

// Opens an address: a downloadable file opens the download dialog; a cached page is shown at
// once; anything else starts a background load while the current screen stays up. `reload`
// skips caching the page being left (the caller has just dropped its cache entry).
void navigate_to(std::string_view address, AppState& app, std::optional<PendingFetch>& pending,
                 bool reload = false);

// Back: cancels a pending load, else returns to the previous history entry (from the cache
// when it holds a copy), else shows the home screen.
void go_back(AppState& app, std::optional<PendingFetch>& pending);

// Thread body of one page load: fetches the page and sends it; a cancelled load's page is dropped.
void page_fetch_worker(std::string address, Sender<Page> sender);

// Makes `page` (requested under `key`) the shown page on the page screen.
void show_page(AppState& app, Page page, std::string key);
