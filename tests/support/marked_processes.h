#pragma once
// A program run told apart from every other process on the machine: it is started with a marker
// in its environment, which every process it starts inherits (its curl runs, its decoders' host
// and their children), so what it leaves running can be found after it has ended.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fake_curl.h"

// "NIMBRA_RUN_MARK=<test process id>-<n>", new at each call.
inline std::string new_run_marker() {
    static int runs = 0;
    return "NIMBRA_RUN_MARK=" + std::to_string(getpid()) + "-" + std::to_string(++runs);
}

// The processes whose environment holds `marker` (one of its entries exactly) and that still run.
inline std::vector<pid_t> processes_marked(const std::string& marker) {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // One that ends while it is read reads as nothing.
        const std::string environ = read_file(entry.path() / "environ");
        const std::string stat = read_file(entry.path() / "stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z') continue;
        // Every entry ends with a zero byte; one is put before the first.
        const std::string zero(1, '\0');
        if ((zero + environ).find(zero + marker + zero) != std::string::npos) {
            found.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    return found;
}
