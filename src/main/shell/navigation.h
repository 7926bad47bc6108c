#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "main/app_state.h"
#include "main/channel.h"

// Opens an address: a downloadable file opens the download dialog; the address already loading
// changes nothing; a cached page is shown at once; anything else starts a background load while
// the current screen stays up, and calls off the load it replaces. The page being left is cached
// under the address it was requested under, unless `reload` (the caller has just dropped its
// cache entry). An address too long to be fetched is kept only up to just past that bound.
void navigate_to(std::string_view address, AppState& app, std::optional<PendingFetch>& pending,
                 bool reload = false);

// Page-load threads alive at once. A replaced load keeps its thread until its curl is stopped,
// or until it has finished reading the answer it was reading, so without a bound quick presses
// could still pile up threads.
inline constexpr std::size_t MAX_PAGE_LOADS = 4;

// Starts the pending load if it waits for a load thread and one is free now; true when it did.
bool start_waiting_load(std::optional<PendingFetch>& pending);
// Page-load threads running now.
std::size_t page_loads_running();

// Drops the pending load (its page, when it comes, is discarded); screen and page stay.
void cancel_load(AppState& app, std::optional<PendingFetch>& pending);

// Back: cancels a pending load, else returns to the previous history entry (from the cache
// when it holds a copy), else shows the home screen.
void go_back(AppState& app, std::optional<PendingFetch>& pending);

// Thread body of one page load: fetches the page and sends it. Once `stop` is raised (the load
// was replaced or left) its curl is stopped and nothing is read or sent.
void page_fetch_worker(std::string address, Sender<Page> sender, StopFlag stop);

// Makes `page` (requested under `key`) the shown page on the page screen.
void show_page(AppState& app, Page page, std::string key);
