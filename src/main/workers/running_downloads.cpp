#include "main/workers/running_downloads.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <string_view>

#include "main/files.h"

namespace {

struct Download {
    std::string dest;
    std::uint64_t id = 0;
    ChildProcess* child = nullptr;  // none before its curl starts
    bool stopped = false;           // settled by leaving the program
    int status = -1;                // what leaving the program found: 0 when it completed the file
};

struct Running {
    std::mutex lock;
    std::map<std::string, Download> downloads;
};

Running& running() {
    static Running r;
    return r;
}

// Settles the file of a curl that has ended with `status`, under the lock; the status, -1 when
// a whole file could not take its name.
// A file without a destination is left as it is: its worker decides.
int settle(const std::string& partial, const Download& download, int status) {
    if (download.dest.empty()) return status;
    if (status == 0) {
        const std::uint64_t size = file_size(partial).value_or(0);
        if (rename(partial.c_str(), download.dest.c_str()) == 0) {
            std::fprintf(stderr, "[Downloader] Task %llu completed: %llu bytes saved to %s\n",
                         static_cast<unsigned long long>(download.id), static_cast<unsigned long long>(size),
                         download.dest.c_str());
            return 0;
        }
    }
    unlink(partial.c_str());
    return status == 0 ? -1 : status;
}

void stop(const std::string& partial, Download& download) {
    download.stopped = true;
    if (download.child == nullptr || download.child->pid <= 0) return;
    ChildProcess& child = *download.child;
    if (const auto status = poll_child(child)) {
        // Ended before its worker looked: a whole file is kept under its name; one that only
        // this run would have used goes.
        download.status = settle(partial, download, *status);
        if (download.dest.empty()) unlink(partial.c_str());
        return;
    }
    stop_child(child);
    unlink(partial.c_str());
}

// "<name>.<digits>.qxpart", as partial_path makes them.
bool partial_name(std::string_view name) {
    constexpr std::string_view SUFFIX = ".qxpart";
    if (!name.ends_with(SUFFIX)) return false;
    name.remove_suffix(SUFFIX.size());
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return false;
    return name.substr(dot + 1).find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

TrackedDownload::TrackedDownload(std::string partial, std::string dest, std::uint64_t id)
    : partial_(std::move(partial)) {
    Running& r = running();
    std::lock_guard guard(r.lock);
    r.downloads[partial_] = Download{std::move(dest), id};
}

TrackedDownload::~TrackedDownload() {
    Running& r = running();
    std::lock_guard guard(r.lock);
    r.downloads.erase(partial_);
}

Result<bool> TrackedDownload::start(const std::vector<std::string>& argv) {
    Running& r = running();
    std::lock_guard guard(r.lock);
    Download& download = r.downloads[partial_];
    if (download.stopped) return Result<bool>::ok(false);
    auto child = run_spawn(argv);
    if (!child) return Result<bool>::fail(child.error);
    child_ = *child;
    download.child = &child_;
    return Result<bool>::ok(true);
}

std::optional<int> TrackedDownload::poll() {
    Running& r = running();
    std::lock_guard guard(r.lock);
    Download& download = r.downloads[partial_];
    if (download.stopped) return download.status;
    const auto status = poll_child(child_);
    if (!status) return std::nullopt;
    return settle(partial_, download, *status);
}

int TrackedDownload::wait() {
    const pid_t pid = [&] {
        std::lock_guard guard(running().lock);
        return child_.pid;
    }();
    for (;;) {
        // Waits without collecting the child: poll collects it, under the lock.
        siginfo_t info{};
        if (pid > 0 && waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) continue;
        if (const auto status = poll()) return *status;
    }
}

void stop_downloads() {
    Running& r = running();
    std::lock_guard guard(r.lock);
    for (auto& [partial, download] : r.downloads) {
        if (!download.stopped) stop(partial, download);
    }
}

void remove_stale_partials(const std::string& folder) {
    const auto names = folder_entries(folder);
    if (!names) return;
    Running& r = running();
    std::lock_guard guard(r.lock);
    for (const std::string& name : *names) {
        const std::string path = folder_join(folder, name);
        if (partial_name(name) && !r.downloads.contains(path)) unlink(path.c_str());
    }
}
