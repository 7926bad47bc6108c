#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

// One row of the downloads list, in start order.
struct DownloadEntry {
    std::string url;
    std::string name;
    std::string dest_path;
    std::optional<std::string> error;  // set only for a failed download
    std::uint64_t id = 0;
    std::uint64_t received = 0;
    std::uint64_t total = 0;  // 0 while the server gave no size
    std::uint8_t state = 0;   // 0 running, 1 done, 2 failed
    std::uint8_t percent = 0;

    bool operator==(const DownloadEntry&) const = default;
};

inline constexpr std::uint8_t DOWNLOAD_RUNNING = 0;
inline constexpr std::uint8_t DOWNLOAD_DONE = 1;
inline constexpr std::uint8_t DOWNLOAD_FAILED = 2;

// Sent once after the size probe, then periodically while the transfer runs.
struct DownloadProgress {
    std::uint64_t id = 0;
    std::uint64_t received = 0;
    std::uint64_t total = 0;

    bool operator==(const DownloadProgress&) const = default;
};

// Sent exactly once, last.
struct DownloadFinished {
    std::string path;
    std::optional<std::string> error;  // none on success
    std::uint64_t id = 0;
    bool success = false;

    bool operator==(const DownloadFinished&) const = default;
};

using DownloadEvent = std::variant<DownloadProgress, DownloadFinished>;
