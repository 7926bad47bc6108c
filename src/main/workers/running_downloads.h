#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "web_engine/curl_process.h"

// The downloads in progress (files and the update package), by the file their curl writes:
// leaving the program stops their curl and removes what they wrote, but keeps a file whose curl
// has already ended well; and a new download tells its own partial files from ones a killed run
// left.

// One download, known to the list of running ones for as long as the object lives.
class TrackedDownload {
public:
    // `dest`: where the file goes once complete ("" for a file that only this run uses, such as
    // the update package, which leaving removes even when it is whole). `id` names it in the log.
    TrackedDownload(std::string partial, std::string dest, std::uint64_t id);
    ~TrackedDownload();
    TrackedDownload(const TrackedDownload&) = delete;
    TrackedDownload& operator=(const TrackedDownload&) = delete;

    // Starts its curl, unless leaving the program has stopped the download meanwhile (false):
    // starting and stopping take the same lock, so no curl is started that nothing would stop.
    Result<bool> start(const std::vector<std::string>& argv);
    // Asks, without waiting, whether curl has ended: none while it runs, else its exit status (-1
    // for a signal). Once it has ended, the file is settled under the lock that stopping takes, so
    // the two never both handle one end: with status 0 it is renamed to its destination (when it
    // has one) and the completion logged, and a rename that fails gives -1; otherwise a file with
    // a destination is removed. A download that leaving the program settled gives what that found.
    std::optional<int> poll();
    // Waits for curl to end, then settles the file as poll does.
    int wait();

private:
    std::string partial_;
    ChildProcess child_;
};

// Stops every running download's curl, waits for it and removes its partial file; a download
// whose curl has ended with status 0 but is not collected yet is completed instead (renamed and
// logged as its worker would). A download still probing is stopped as soon as its curl would
// start.
void stop_downloads();

// Removes the partial files ("<name>.<id>.qxpart") in the folder that no running download owns.
void remove_stale_partials(const std::string& folder);
