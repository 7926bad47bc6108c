#include "support/private_tmpfs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/fake_curl.h"

extern char** environ;

namespace {

constexpr const char* CALL_VARIABLE = "NIMBRA_TMPFS_CALL";
constexpr const char* REPORT_VARIABLE = "NIMBRA_TMPFS_REPORT";
constexpr const char* CANNOT_MOUNT = "\x01 no tmpfs";

std::string current_test() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : "";
}

// Which call of in_private_tmpfs this is within the running test, from 1.
int call_index() {
    static std::string test;
    static int calls = 0;
    if (current_test() != test) {
        test = current_test();
        calls = 0;
    }
    return ++calls;
}

void write_report(const char* path, const std::string& report) {
    std::ofstream(path, std::ios::binary) << report;
}

// Inside the namespace, at the call whose turn it is: mount, run, report, end.
[[noreturn]] void run_inside(const std::string& folder, const std::string& options,
                             const std::function<std::string()>& body) {
    const char* report_path = std::getenv(REPORT_VARIABLE);
    if (mount("none", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        write_report(report_path, CANNOT_MOUNT);
        _exit(0);
    }
    std::string report;
    try {
        report = body();
    } catch (const std::exception& e) {
        report = std::string("exception: ") + e.what();
    }
    write_report(report_path, report);
    std::fflush(nullptr);
    _exit(0);
}

std::vector<char*> c_strings(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Starts this test again under "unshare -rm"; its exit status.
int run_again(int index, const std::string& report_path) {
    std::vector<std::string> argv = {"unshare", "-rm"};
    if (const std::string emulator = NIMBRA_EMULATOR; !emulator.empty()) argv.push_back(emulator);
    argv.push_back(std::filesystem::read_symlink("/proc/self/exe").string());
    argv.push_back("--gtest_filter=" + current_test());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back(std::string(CALL_VARIABLE) + "=" + std::to_string(index));
    env.push_back(std::string(REPORT_VARIABLE) + "=" + report_path);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto a = c_strings(argv);
    auto e = c_strings(env);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "unshare", &actions, nullptr, a.data(), e.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool can_unshare() {
    static const bool can = std::system("unshare -rm true >/dev/null 2>&1") == 0;
    return can;
}

}  // namespace

std::optional<std::string> in_private_tmpfs(const std::string& folder, const std::string& options,
                                            const std::function<std::string()>& body) {
    const int index = call_index();
    if (const char* turn = std::getenv(CALL_VARIABLE)) {
        if (std::to_string(index) == turn) run_inside(folder, options, body);
        return std::string();  // an earlier call, run in its own namespace by the outer test
    }
    if (!can_unshare()) return std::nullopt;
    TempDir tmp;
    const std::string report_path = tmp.file("report");
    const int status = run_again(index, report_path);
    if (!std::filesystem::exists(report_path)) {
        return "the run inside the namespace ended without a report (status " + std::to_string(status) + ")";
    }
    const std::string report = read_file(report_path);
    if (report == CANNOT_MOUNT) return std::nullopt;
    return report;
}
