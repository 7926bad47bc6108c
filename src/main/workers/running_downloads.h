#pragma once
#include <optional>
#include <string>

#include "web_engine/curl_process.h"

// The downloads in progress, by partial file: leaving the program stops their curl and removes
// what they wrote, and a new download tells its own partial files from ones a killed run left.

// A download about to start.
void track_download(const std::string& partial);
// Hands the download's curl over; false when the download was stopped meanwhile, in which case
// the child has already been stopped and the partial file removed.
bool track_download_child(const std::string& partial, ChildProcess& child);
// poll_child under the lock that stopping takes, so a child is never signalled once reaped.
std::optional<int> poll_download_child(ChildProcess& child);
void untrack_download(const std::string& partial);

// Stops every running download's curl, waits for it and removes its partial file; a download
// still probing is stopped as soon as its curl starts.
void stop_downloads();

// Removes the partial files ("<name>.<id>.qxpart") in the folder that no running download owns.
void remove_stale_partials(const std::string& folder);
