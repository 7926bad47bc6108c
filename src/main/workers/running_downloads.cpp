#include "main/workers/running_downloads.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string_view>

#include "main/files.h"

namespace {

struct Download {
    ChildProcess* child = nullptr;  // none yet while probing
    bool stopped = false;           // stopped before its curl started: it must not start
};

struct Running {
    std::mutex lock;
    std::map<std::string, Download> downloads;
};

Running& running() {
    static Running r;
    return r;
}

void stop(ChildProcess& child, const std::string& partial) {
    kill(child.pid, SIGKILL);
    while (waitpid(child.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    child.pid = -1;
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

void track_download(const std::string& partial) {
    Running& r = running();
    std::lock_guard guard(r.lock);
    r.downloads[partial] = Download{};
}

bool track_download_child(const std::string& partial, ChildProcess& child) {
    Running& r = running();
    std::lock_guard guard(r.lock);
    Download& download = r.downloads[partial];
    if (download.stopped) {
        stop(child, partial);
        return false;
    }
    download.child = &child;
    return true;
}

std::optional<int> poll_download_child(ChildProcess& child) {
    std::lock_guard guard(running().lock);
    return poll_child(child);
}

void untrack_download(const std::string& partial) {
    Running& r = running();
    std::lock_guard guard(r.lock);
    r.downloads.erase(partial);
}

void stop_downloads() {
    Running& r = running();
    std::lock_guard guard(r.lock);
    // A curl that has ended already leaves a whole file its worker is about to rename: kept.
    for (auto& [partial, download] : r.downloads) {
        if (download.child == nullptr) download.stopped = true;
        else if (download.child->pid > 0) stop(*download.child, partial);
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
