#include "web_engine/running_children.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "web_engine/curl_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// The wait status of a process killed by SIGKILL.
constexpr int KILLED_STATUS = SIGKILL;
// How long leaving waits for the killed children to be collected.
constexpr auto LEAVING_WAIT = std::chrono::seconds(3);

struct Children {
    std::mutex lock;
    std::set<pid_t> running;  // started and not collected yet
    bool leaving = false;
};

// Never destroyed: detached workers may still collect their children while the program ends.
Children& children() {
    static auto* c = new Children;
    return *c;
}

// Collects `pid` if it has ended; under the lock. -1 for a child this process cannot collect.
std::optional<int> try_collect(Children& c, pid_t pid) {
    if (!c.running.contains(pid)) return KILLED_STATUS;  // leaving stopped and collected it
    int status = 0;
    pid_t collected;
    do {
        collected = waitpid(pid, &status, WNOHANG);
    } while (collected < 0 && errno == EINTR);
    if (collected == 0) return std::nullopt;
    c.running.erase(pid);
    return collected < 0 ? -1 : status;
}

}  // namespace

Result<pid_t> start_child(const std::function<int(pid_t&)>& start) {
    Children& c = children();
    std::lock_guard guard(c.lock);
    if (c.leaving) return Result<pid_t>::fail(STOPPED_TEXT);
    pid_t pid = -1;
    if (const int error = start(pid); error != 0) return Result<pid_t>::fail(os_error_text(error));
    c.running.insert(pid);
    return Result<pid_t>::ok(pid);
}

std::optional<int> collect_child(pid_t pid, bool wait) {
    Children& c = children();
    for (;;) {
        {
            std::lock_guard guard(c.lock);
            const auto status = try_collect(c, pid);
            if (status || !wait) return status;
        }
        // Waits for the end without collecting: collecting is done under the lock.
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno != EINTR) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

int end_child(pid_t pid) {
    Children& c = children();
    {
        std::lock_guard guard(c.lock);
        if (c.running.contains(pid)) kill(pid, SIGKILL);
    }
    return *collect_child(pid, true);
}

void stop_running_children() {
    Children& c = children();
    std::lock_guard guard(c.lock);
    c.leaving = true;
    for (const pid_t pid : c.running) kill(pid, SIGKILL);
    const auto deadline = Clock::now() + LEAVING_WAIT;
    while (!c.running.empty() && Clock::now() < deadline) {
        for (const pid_t pid : std::set<pid_t>(c.running)) try_collect(c, pid);
        if (!c.running.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
