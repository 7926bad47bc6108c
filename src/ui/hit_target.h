#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

// What an element under the virtual cursor is. The order is fixed: button handling and the
// screenshot tools name kinds by it.
enum class HitKind : std::uint8_t {
    HomeTile = 0,         // index: tile
    NewsRow = 1,          // index: headline
    UrlBar = 2,
    SearchButton = 3,
    MenuButton = 4,
    ModeToggle = 5,
    BackButton = 6,
    Link = 7,             // url: the link's address
    ImageView = 8,        // index: block
    ImageSave = 9,        // index: block
    DownloadsButton = 10,
    DownloadStart = 11,
    DownloadFolder = 12,
    DownloadCancel = 13,
    UpdateInstall = 14,
    UpdateClose = 15,
    MenuItem = 16,        // index: item 0 to 6
    DownloadsBack = 17,
};

// The element under the cursor: a kind plus the payload that kind carries (index or url).
struct HitTarget {
    HitKind kind = HitKind::UrlBar;
    std::size_t index = 0;
    std::string url;

    bool operator==(const HitTarget&) const = default;
};

inline HitTarget hit(HitKind kind) { return HitTarget{kind, 0, {}}; }
inline HitTarget hit_index(HitKind kind, std::size_t index) { return HitTarget{kind, index, {}}; }
inline HitTarget hit_link(std::string url) { return HitTarget{HitKind::Link, 0, std::move(url)}; }
