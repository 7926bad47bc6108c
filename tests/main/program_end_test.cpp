// How the built program ends, whatever started it or stops it: nothing it started is left
// running, and it ends with the status its way out gives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/build_kind.h"
#include "support/fake_curl.h"
#include "support/marked_processes.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The first built program that can take a screenshot without a device.
std::string screenshot_program() {
    const std::string programs = NIMBRA_PROGRAMS;
    return programs.substr(0, programs.find(','));
}

// Starts the built `program` with `args` and `env` added to this environment, the standard
// streams in `closed` closed, the error stream written to `err` when given, the rest on /dev/null.
pid_t start_program(const std::string& program, const std::vector<std::string>& args,
                    const std::vector<std::string>& env, const std::vector<int>& closed,
                    const std::string& err = "") {
    std::vector<std::string> argv;
    if (const std::string emulator = NIMBRA_EMULATOR; !emulator.empty()) argv.push_back(emulator);
    argv.push_back(std::string(NIMBRA_BINARY_DIR) + "/" + program);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envs(env);
    for (char** e = environ; *e; ++e) envs.emplace_back(*e);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd) {
        if (std::find(closed.begin(), closed.end(), fd) != closed.end()) {
            posix_spawn_file_actions_addclose(&actions, fd);
        } else if (fd == 2 && !err.empty()) {
            posix_spawn_file_actions_addopen(&actions, fd, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        } else {
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
        }
    }
    std::vector<char*> a, e;
    for (auto& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    for (auto& s : envs) e.push_back(s.data());
    e.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, a[0], &actions, nullptr, a.data(), e.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The exit status as a shell gives it (128 + the signal for a killed program); -1 when it had
// to be killed after `seconds`.
int wait_for_end(pid_t pid, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Whether every process of the marked run has ended within `seconds`.
bool all_ended(const std::string& marker, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!processes_marked(marker).empty()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Started with standard error (or all three streams) closed, the screenshot run writes its
// frame, ends normally, and leaves no process behind; and a run killed outright leaves none
// either: none of the program's own files takes the number of a standard stream, so its
// decoders' host sees it go.
TEST(ProgramEnd, ClosedStandardStreamsLeaveNothingRunning) {
    const std::vector<std::vector<int>> closings = {{2}, {0, 1, 2}};
    const double start_up = under_emulator() || SANITIZED_BUILD ? 3.0 : 0.5;
    for (const auto& closed : closings) {
        SCOPED_TRACE("closed: " + std::to_string(closed.size()));
        TempDir dir;
        const std::string marker = new_run_marker();
        const pid_t pid = start_program(screenshot_program(), {"--screenshot", dir.file("shot.png")},
                                        {marker, "TRIMUI_SIMULATOR=1"}, closed);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(wait_for_end(pid, 60), 0);
        EXPECT_TRUE(std::filesystem::exists(dir.file("shot.png")));
        EXPECT_TRUE(all_ended(marker, 1.0)) << processes_marked(marker).size() << " left running";

        const std::string killed_marker = new_run_marker();
        const pid_t killed = start_program(screenshot_program(), {}, {killed_marker, "TRIMUI_SIMULATOR=1"}, closed);
        ASSERT_GT(killed, 0);
        std::this_thread::sleep_for(std::chrono::duration<double>(start_up));
        for (const int fd : closed) {
            const std::string path = "/proc/" + std::to_string(killed) + "/fd/" + std::to_string(fd);
            std::error_code error;
            EXPECT_EQ(std::filesystem::read_symlink(path, error).string(), "/dev/null") << fd;
        }
        EXPECT_EQ(wait_for_end(killed, 0), -1);  // still running: killed
        EXPECT_TRUE(all_ended(killed_marker, 1.0)) << processes_marked(killed_marker).size() << " left running";
        for (const std::string& m : {marker, killed_marker}) {
            for (const pid_t left : processes_marked(m)) kill(left, SIGKILL);
        }
    }
}

// SIGTERM and SIGINT take MENU's way out, from the frame loop or while the start page loads: the
// program stops every curl and its decoders, cleans up, and ends with the status the signal gives.
TEST(ProgramEnd, QuitSignalsEndTheProgramAsMenuDoes) {
    FakeCurl curl;
    curl.add({.url = "https://slow.example/", .body = "<html><body>late</body></html>", .sleep_seconds = 30});
    curl.set_default_exit(6);
    const double slow = under_emulator() || SANITIZED_BUILD ? 3.0 : 1.0;
    const struct {
        const char* name;
        int signal;
        std::vector<std::string> args;
        bool frame_loop;
    } cases[] = {
        {"SIGTERM in the frame loop", SIGTERM, {}, true},
        {"SIGINT in the frame loop", SIGINT, {}, true},
        {"SIGTERM while the start page loads", SIGTERM, {"--url", "https://slow.example/"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string marker = new_run_marker();
        const pid_t pid = start_program(screenshot_program(), c.args, {marker, "TRIMUI_SIMULATOR=1"}, {}, dir.file("err"));
        ASSERT_GT(pid, 0);
        // Up and running: in the frame loop, or with the start page's curl started.
        const auto started = Clock::now();
        while (Clock::now() - started < std::chrono::seconds(20)) {
            const std::string err = read_file(dir.file("err"));
            const auto calls = curl.calls();
            const bool loading = std::any_of(calls.begin(), calls.end(), [](const std::vector<std::string>& call) {
                return call.back() == "https://slow.example/";
            });
            if (c.frame_loop ? err.find("[News]") != std::string::npos : loading) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const auto signalled = Clock::now();
        kill(pid, c.signal);
        EXPECT_EQ(wait_for_end(pid, 20), 128 + c.signal);
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - signalled).count(), slow);
        // Workers still running may log their stopped fetches around the clean-up.
        const std::string err = read_file(dir.file("err"));
        const std::size_t received =
            err.find("[Native] Signal " + std::to_string(c.signal) + " received. Exiting cleanly.\n");
        ASSERT_NE(received, std::string::npos) << err;
        EXPECT_NE(err.find("[Native] Cleaning up framebuffer and exiting.\n", received), std::string::npos) << err;
        EXPECT_TRUE(all_ended(marker, 1.0)) << processes_marked(marker).size() << " left running";
        for (const pid_t left : processes_marked(marker)) kill(left, SIGKILL);
    }
}

}  // namespace
