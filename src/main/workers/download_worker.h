#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "main/channel.h"
#include "main/download_entry.h"

// Thread body: downloads `url` to `dest_path` through a partial file, reporting Progress events
// and exactly one Finished event last.
void download_worker(std::string dest_path, std::string url, std::uint64_t id, Sender<DownloadEvent> sender);

// Where a download writes until it is complete. The id keeps two downloads to one destination
// from writing into the same file.
std::string partial_path(std::string_view dest_path, std::uint64_t id);

// The size announced by the headers of a probe (every response of a redirect chain, in order):
// the first non-zero Content-Length that reads as a 64-bit number; 0 when there is none.
std::uint64_t content_length(std::string_view headers);
