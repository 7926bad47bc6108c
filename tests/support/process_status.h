#pragma once
// What /proc/PID/status says of a running process.
#include <unistd.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/fake_curl.h"

// The fields of /proc/PID/status named in `names`, as they read now (none when it has ended).
inline std::map<std::string, std::string> status_fields(pid_t pid, const std::vector<std::string>& names) {
    std::map<std::string, std::string> fields;
    std::istringstream lines(read_file("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string name = line.substr(0, colon);
        if (std::find(names.begin(), names.end(), name) == names.end()) continue;
        const std::size_t value = line.find_first_not_of(" \t", colon + 1);
        fields[name] = value == std::string::npos ? "" : line.substr(value);
    }
    return fields;
}
