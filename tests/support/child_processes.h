#pragma once
// What became of the child processes a test started (curl runs, picture decoders, for instance).
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "support/process_tree.h"

// The children of `parent` that still run; one that has ended but is not yet collected (a
// zombie) does not count.
inline std::vector<pid_t> running_children_of(pid_t parent) {
    std::vector<pid_t> running;
    for (const ProcessEntry& p : all_processes()) {
        if (p.parent == parent && p.state != 'Z') running.push_back(p.pid);
    }
    return running;
}
