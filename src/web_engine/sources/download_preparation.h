#pragma once
#include <optional>
#include <string_view>

#include "web_engine/sources/download_request.h"

// Whether opening this address should download it to the card instead of showing it.
bool is_downloadable_url(std::string_view address);

// Replaces `slot` (the application state's pending download request) with a fresh request for
// the address: file name, category and destination folders. Changes no file; never fails.
void prepare_download(std::optional<DownloadRequest>& slot, std::string_view address);
