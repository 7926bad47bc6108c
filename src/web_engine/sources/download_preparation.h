#pragma once
#include <array>
#include <optional>
#include <string_view>

#include "web_engine/sources/download_request.h"

// Where downloads go when the SD card is mounted; otherwise they land under the working folder.
inline constexpr const char* STORAGE_CARD = "/mnt/SDCARD";

// Address endings (after the query and fragment are cut, lower-cased) that make it a download.
inline constexpr std::array<std::string_view, 47> DOWNLOAD_EXTENSIONS = {
    ".zip", ".7z",  ".rar",  ".tar", ".gz",   ".tgz", ".bz2", ".xz",  ".gba", ".gbc", ".gb",  ".nes",
    ".sfc", ".smc", ".bin",  ".iso", ".chd",  ".cso", ".cue", ".pbp", ".gen", ".smd", ".nds", ".n64",
    ".z64", ".v64", ".pdf",  ".epub", ".mobi", ".cbz", ".cbr", ".djvu", ".mp3", ".flac", ".wav", ".ogg",
    ".m4a", ".aac", ".opus", ".mp4", ".mkv",  ".avi", ".webm", ".apk", ".ipk", ".deb", ".sh"};

// Whether opening this address should download it to the card instead of showing it.
bool is_downloadable_url(std::string_view address);

// Replaces `slot` (the application state's pending download request) with a fresh request for
// the address: file name, category and destination folders. Changes no file; never fails.
// `card` is the storage base used when it is an existing folder ("." otherwise).
void prepare_download(std::optional<DownloadRequest>& slot, std::string_view address,
                      std::string_view card = STORAGE_CARD);
