#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "main/channel.h"
#include "main/download_entry.h"
#include "main/home_content.h"
#include "main/page_cache.h"
#include "ui/hit_target.h"
#include "ui/link_rect.h"
#include "web_engine/sources/download_request.h"
#include "web_engine/sources/news_item.h"
#include "web_engine/page.h"
#include "web_engine/sources/update_info.h"
#include "base/work_stop.h"

enum class Screen : std::uint8_t {
    Home = 0,
    Page = 1,
    UrlInput = 2,
    Downloads = 3,
};

using MonotonicClock = std::chrono::steady_clock;

// A transient message; drawn only while the monotonic time is before `expires`.
struct Toast {
    std::string text;
    std::uint32_t colour = 0;
    MonotonicClock::time_point expires{};
};

inline constexpr std::uint32_t TOAST_SUCCESS = 0xFF34D399;
inline constexpr std::uint32_t TOAST_INFO = 0xFF38BDF8;
inline constexpr std::uint32_t TOAST_ERROR = 0xFFF87171;
inline constexpr std::uint32_t TOAST_NEUTRAL = 0xFF94A3B8;

inline constexpr float CURSOR_START_X = 512.0f;
inline constexpr float CURSOR_START_Y = 384.0f;

// Everything the program shows and what the user has done. Only the main thread touches it;
// workers get copies and answer over channels. Owning members come first, so they are released
// in this order.
struct AppState {
    std::vector<HomeLink> home_links;
    std::vector<NewsItem> news;
    std::optional<Page> page;
    // The address `page` was requested under (its cache key and history entry), which its own
    // url field need not be: reload and picture results go by this one.
    std::string page_key;
    std::vector<std::string> history;  // oldest first
    PageCache page_cache;  // independent deep copies, within a memory budget
    std::optional<HitTarget> hovered;  // element under the cursor in the last drawn frame
    std::optional<DownloadRequest> download_request;
    std::vector<DownloadEntry> downloads;  // in start order
    std::optional<Toast> toast;
    std::optional<UpdateInfo> update_info;
    std::vector<LinkRect> link_rects;
    std::size_t selected_tile = 0;
    std::uint64_t next_download_id = 1;  // ids come only from here, so they stay unique
    float font_scale = 1.0f;
    float cursor_x = CURSOR_START_X;
    float cursor_y = CURSOR_START_Y;
    std::uint32_t hold_frames = 0;
    bool loading = false;
    bool cursor_mode = true;
    bool menu_open = false;
    bool update_running = false;
    Screen screen = Screen::Home;
    std::uint8_t search_engine = 0;  // index into ENGINE_NAMES
    std::uint8_t update_percent = 0;
};

// The page load in progress, kept by the frame loop beside AppState. Dropping the receiver
// abandons the load: the worker still finishes but its send goes nowhere.
struct PendingFetch {
    std::string url;  // the key the arriving page is cached under
    Receiver<Page> receiver;
    // All load threads are busy: the load starts (with a fresh receiver) when one ends.
    bool waiting = false;
    // Dropping the record calls its load off: its curl is stopped and nothing more is read.
    StopOnDrop stop{};
};

// A fresh state holding the built-in tiles and headlines, every other field at its start value.
AppState make_app_state(std::vector<HomeLink> home_links, std::vector<NewsItem> news);
