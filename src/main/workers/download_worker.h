#pragma once
#include <cstdint>
#include <string>

#include "main/channel.h"
#include "main/download_entry.h"

// Thread body: downloads `url` to `dest_path` through a partial file, reporting Progress events
// and exactly one Finished event last.
void download_worker(std::string dest_path, std::string url, std::uint64_t id, Sender<DownloadEvent> sender);
