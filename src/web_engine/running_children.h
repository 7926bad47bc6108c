#pragma once
#include <sys/types.h>

#include <functional>
#include <optional>

#include "base/result.h"

// Every child process the program starts (curl, chmod) is known here from its start until it is
// collected, so that leaving the program can stop and collect the ones still running. Once
// leaving has begun, nothing more starts. A child is only ever collected under the same lock
// that stopping takes, so a process id is never signalled after it could name another process.

// Runs `start` (which starts one child, stores its id and returns 0, or returns an error number)
// under the lock, and keeps the child it started. Fails with the system's text when `start`
// does, and with "stopped" once leaving has begun.
Result<pid_t> start_child(const std::function<int(pid_t&)>& start);

// The wait status of a child started with `start_child` once it has ended (it is collected
// then); none while it runs, unless `wait` is set. A child that leaving stopped reads as killed.
std::optional<int> collect_child(pid_t pid, bool wait);

// Kills a child started with `start_child` and waits for it; its wait status.
int end_child(pid_t pid);

// Leaving the program: no child starts from now on, and every one still running is killed and
// collected (waiting at most a few seconds for one the kernel holds up, a write to a stuck card).
void stop_running_children();
