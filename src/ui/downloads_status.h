#pragma once
#include <cstdint>
#include <string>

#include "main/download_entry.h"

// The status pill of a download row: its text and colour.
struct DownloadStatus {
    std::string text;
    std::uint32_t colour = 0;
};

DownloadStatus download_status(const DownloadEntry& entry);
