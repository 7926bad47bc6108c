#pragma once
// The processes a program runs as, seen from outside: the program and every process it started,
// with the memory they hold together, sampled while it runs.
#include <linux/kcmp.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_curl.h"

struct ProcessEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    std::string name;
    char state = 0;
};

inline std::vector<ProcessEntry> all_processes() {
    std::vector<ProcessEntry> all;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::stringstream text;
        text << in.rdbuf();
        const std::string stat = text.str();
        const std::size_t open = stat.find('(');
        const std::size_t close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        ProcessEntry process;
        process.pid = static_cast<pid_t>(std::stol(name));
        process.name = stat.substr(open + 1, close - open - 1);
        std::istringstream fields(stat.substr(close + 2));
        long parent = 0;
        fields >> process.state >> parent;
        process.parent = static_cast<pid_t>(parent);
        all.push_back(process);
    }
    return all;
}

// The live processes descended from `root` (itself included), leaving out those named `skip`
// and what they started.
inline std::vector<ProcessEntry> process_tree(pid_t root, const std::string& skip) {
    const std::vector<ProcessEntry> all = all_processes();
    std::vector<ProcessEntry> tree;
    std::vector<pid_t> todo = {root};
    while (!todo.empty()) {
        const pid_t pid = todo.back();
        todo.pop_back();
        for (const ProcessEntry& p : all) {
            if (p.state == 'Z' || p.name == skip) continue;
            if (p.pid == pid || p.parent == pid) {
                if (p.pid != pid) todo.push_back(p.pid);
                if (p.pid == pid) tree.push_back(p);
            }
        }
    }
    return tree;
}

// A process as /proc/PID/status has it: its name, and what it holds resident in kB, now and at
// the most since it was started (since its last exec: unlike a waited child's ru_maxrss, nothing
// its parent held before the exec counts). Empty once it has ended.
struct ProcessStatus {
    std::string name;
    long resident_kb = 0;
    long most_resident_kb = 0;
};

inline ProcessStatus process_status(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    ProcessStatus status;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Name:\t", 0) == 0) status.name = line.substr(6);
        if (line.rfind("VmRSS:", 0) == 0) status.resident_kb = std::stol(line.substr(6));
        if (line.rfind("VmHWM:", 0) == 0) status.most_resident_kb = std::stol(line.substr(6));
    }
    return status;
}

inline long resident_kb_of(pid_t pid) { return process_status(pid).resident_kb; }

// Whether `p` shares its parent's address space, as a child started by posix_spawn (vfork) does
// until it execs: its memory is its parent's, counted there. Where this cannot be told, no.
inline bool shares_parent_memory(const ProcessEntry& p) {
    return syscall(SYS_kcmp, p.parent, p.pid, KCMP_VM, 0, 0) == 0;
}

// Samples a program's processes (curl aside) every two milliseconds while it lives: the most
// memory they held together, and every one seen with the most it held. Each process's own
// high-water mark counts too, so that a peak of one process between two samples is not missed.
class ProcessTreeWatch {
public:
    explicit ProcessTreeWatch(pid_t root) : root_(root), thread_([this] { run(); }) {}
    ~ProcessTreeWatch() { stop(); }
    ProcessTreeWatch(const ProcessTreeWatch&) = delete;
    ProcessTreeWatch& operator=(const ProcessTreeWatch&) = delete;
    void stop() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
    }
    long peak_kb() const { return peak_kb_; }
    std::set<pid_t> seen() const {
        std::lock_guard lock(mutex_);
        std::set<pid_t> pids;
        for (const auto& [pid, peak] : peaks_) pids.insert(pid);
        return pids;
    }
    // The most memory `pid` held, if it was seen.
    long peak_kb_of(pid_t pid) const {
        std::lock_guard lock(mutex_);
        const auto seen = peaks_.find(pid);
        return seen == peaks_.end() ? 0 : seen->second.second;
    }
    // The most memory each process seen held, with what it is.
    std::vector<std::pair<ProcessEntry, long>> peaks() const {
        std::lock_guard lock(mutex_);
        std::vector<std::pair<ProcessEntry, long>> all;
        for (const auto& [pid, seen] : peaks_) all.push_back(seen);
        return all;
    }

private:
    void run() {
        while (!done_) {
            const std::vector<ProcessEntry> tree = process_tree(root_, SKIPPED);
            long sum = 0;
            long most_of_one = 0;
            {
                std::lock_guard lock(mutex_);
                for (const ProcessEntry& p : tree) {
                    if (p.pid != root_ && shares_parent_memory(p)) continue;
                    const ProcessStatus status = process_status(p.pid);
                    if (status.name == SKIPPED) continue;  // became curl since the tree was read
                    sum += status.resident_kb;
                    most_of_one = std::max(most_of_one, status.most_resident_kb);
                    auto& [entry, peak] = peaks_[p.pid];
                    entry = p;
                    peak = std::max({peak, status.resident_kb, status.most_resident_kb});
                }
            }
            peak_kb_ = std::max({peak_kb_.load(), sum, most_of_one});
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    static constexpr const char* SKIPPED = "curl";
    pid_t root_;
    std::atomic<bool> done_{false};
    std::atomic<long> peak_kb_{0};
    mutable std::mutex mutex_;
    std::map<pid_t, std::pair<ProcessEntry, long>> peaks_;
    std::thread thread_;
};

// Whether `pid` no longer runs (gone, or ended and not yet collected).
inline bool process_ended(pid_t pid) {
    // A process that ends while it is read fails the read (ESRCH): that reads as nothing.
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z';
}
