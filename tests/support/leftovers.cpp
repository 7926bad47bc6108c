/*
 * Takes snapshots of the test program's threads (from /proc/self/task) and of the processes
 * descended from it. A gtest listener compares the end of each test and suite with the snapshot
 * taken at its start. started_since subtracts an earlier snapshot by id, and left_running repeats
 * that until nothing new runs or the time limit passes. at_test_start holds the per-test snapshot
 * that the listener and children_started_by_this_test share. check_that_tests_end_clean must be
 * called before the tests run, so the listener is in place.
 */
#include "support/leftovers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "support/build_kind.h"
#include "support/fake_curl.h"
#include "support/process_tree.h"

namespace {

// What the decoders' host calls itself; its children are named so too.
constexpr const char* DECODE_HOST_NAME = "nimbra-decoder";

std::set<pid_t> threads_now() {
    std::set<pid_t> threads;
    std::error_code error;
    // Threads end while they are listed: no step of the listing may throw.
    for (std::filesystem::directory_iterator entry("/proc/self/task", error), end; !error && entry != end;
         entry.increment(error)) {
        // Every entry of /proc/self/task is named by a thread id, so the name converts to a
        // number.
        threads.insert(static_cast<pid_t>(std::stol(entry->path().filename().string())));
    }
    return threads;
}

// What runs now that did not in `before`.
RunningNow started_since(const RunningNow& before) {
    RunningNow now = running_now();
    // Entries are matched by id only: a new thread or process that got a reused id counts as old.
    std::erase_if(now.threads, [&](pid_t thread) { return before.threads.count(thread) != 0; });
    std::erase_if(now.processes, [&](const auto& process) { return before.processes.count(process.first) != 0; });
    return now;
}

std::string describe(const RunningNow& running) {
    std::string text;
    for (const pid_t thread : running.threads) {
        std::string name = read_file("/proc/self/task/" + std::to_string(thread) + "/comm");
        // comm ends with a newline, which is cut so the name fits inside the parentheses.
        if (!name.empty() && name.back() == '\n') name.pop_back();
        text += (text.empty() ? "" : ", ") + std::string("thread ") + std::to_string(thread) + " (" + name + ")";
    }
    for (const auto& [pid, name] : running.processes) {
        text += (text.empty() ? "" : ", ") + std::string("process ") + std::to_string(pid) + " (" + name + ")";
    }
    return text;
}

// Waits, at most `limit`, for what started since `before` to end; what still runs then.
RunningNow left_running(const RunningNow& before, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        RunningNow left = started_since(before);
        // The deadline is checked after the latest listing, so what is returned after the deadline
        // is still current. The 5 ms sleep keeps the polling light.
        if ((left.threads.empty() && left.processes.empty()) || std::chrono::steady_clock::now() > deadline) {
            return left;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A function-local static, so the listener and children_started_by_this_test see the same per-test
// snapshot.
RunningNow& at_test_start() {
    static RunningNow snapshot;
    return snapshot;
}

class EndsClean : public testing::EmptyTestEventListener {
    // Taken at suite start, so threads and processes started by the suite's set-up are charged to
    // the suite, not to its first test.
    void OnTestSuiteStart(const testing::TestSuite&) override { suite_start_ = running_now(); }
    void OnTestStart(const testing::TestInfo&) override { at_test_start() = running_now(); }
    void OnTestEnd(const testing::TestInfo&) override { check(at_test_start(), "the test"); }
    void OnTestSuiteEnd(const testing::TestSuite&) override { check(suite_start_, "the suite's set-up"); }

    void check(const RunningNow& before, const char* what) {
        const RunningNow left = left_running(before, ending_allowance());
        if (left.threads.empty() && left.processes.empty()) return;
        ADD_FAILURE() << what << " left these running " << ending_allowance().count() << " ms after its end: "
                      << describe(left);
        // Told once: the suite's own check passes over them.
        suite_start_.threads.insert(left.threads.begin(), left.threads.end());
        suite_start_.processes.insert(left.processes.begin(), left.processes.end());
    }

    RunningNow suite_start_;
};

}  // namespace

RunningNow running_now() {
    RunningNow now{threads_now(), {}};
    const pid_t self = getpid();
    const std::vector<ProcessEntry> all = all_processes();
    std::vector<pid_t> parents = {self};
    // Depth-first walk down parent links from this process. Each child is pushed before the host
    // check, so the decoders' host is left out while its own children are still counted.
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (const ProcessEntry& p : all) {
            if (p.parent != parent) continue;
            parents.push_back(p.pid);
            if (parent == self && p.name == DECODE_HOST_NAME) continue;
            // An ended child that has not been collected stays listed, with a note, since it still
            // holds its entry.
            now.processes[p.pid] = p.state == 'Z' ? p.name + ", ended, not collected" : p.name;
        }
    }
    return now;
}

std::string wait_for_all_started_since(const RunningNow& before, std::chrono::milliseconds limit) {
    return describe(left_running(before, limit));
}

std::chrono::milliseconds ending_allowance() {
    // 30 s for sanitized or emulated builds, else 10 s.
    return std::chrono::milliseconds(SANITIZED_BUILD || under_emulator() ? 30000 : 10000);
}

std::vector<pid_t> children_started_by_this_test(pid_t parent) {
    std::vector<pid_t> started;
    for (const ProcessEntry& p : all_processes()) {
        // Skips ended children and any that were already running when the test began. The
        // decoders' host is skipped only as a direct child of this process.
        if (p.parent != parent || p.state == 'Z' || at_test_start().processes.count(p.pid)) continue;
        if (parent == getpid() && p.name == DECODE_HOST_NAME) continue;
        started.push_back(p.pid);
    }
    return started;
}

void check_that_tests_end_clean() {
    // A runtime that starts a thread of its own with the program's first (ThreadSanitizer's
    // background thread) does so now, not in the first test that starts one.
    std::thread([] {}).join();
    // gtest's listener list takes ownership of what is appended, so the listener is never deleted
    // here.
    testing::UnitTest::GetInstance()->listeners().Append(new EndsClean);
}
