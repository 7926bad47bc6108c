/*
 * Runs a test body over a fresh tmpfs inside a private user and mount namespace by starting the
 * running test again under unshare. The outer process numbers each in_private_tmpfs call within
 * the test run, passes that number and a report path through the environment, and waits. The inner
 * run counts its calls the same way and returns "" for earlier ones. At the matching call it
 * mounts, runs the body, writes the result to the report file and exits without returning. The
 * outer call then reads that report.
 */
#include "support/private_tmpfs.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>

#include "support/fake_curl.h"
#include "support/test_rerun.h"

namespace {

// Set only in the inner run by the outer call: which call to run, and where to write what it
// returned.
constexpr const char* CALL_VARIABLE = "NIMBRA_TMPFS_CALL";
constexpr const char* REPORT_VARIABLE = "NIMBRA_TMPFS_REPORT";
// Report written when the mount fails; the outer call compares the whole report against it and
// then returns none.
constexpr const char* CANNOT_MOUNT = "\x01 no tmpfs";

// Which call of in_private_tmpfs this is within the running test, from 1. A test run again
// (--gtest_repeat) counts from 1 again: its start time tells the runs apart.
int call_index() {
    // Key of the test run the count belongs to. A new key resets the count, so three calls in one
    // run give 1, 2, 3, and a --gtest_repeat run, with another start time, starts again at 1.
    static std::string test;
    static int calls = 0;
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string running =
        current_test() + "@" + (info ? std::to_string(info->result()->start_timestamp()) : std::string());
    if (running != test) {
        test = running;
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
        // _exit keeps the inner process from going on with the test past this call.
        _exit(0);
    }
    std::string report;
    try {
        // An exception becomes the report text, so the outer call sees a message rather than a run
        // without a report.
        report = body();
    } catch (const std::exception& e) {
        report = std::string("exception: ") + e.what();
    }
    write_report(report_path, report);
    // _exit does not flush stdio buffers, so output is flushed first.
    std::fflush(nullptr);
    _exit(0);
}

bool can_unshare() {
    // Probed once per process: unshare succeeding here means this machine can make both
    // namespaces.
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
    const int status = run_this_test_again({"unshare", "-rm"},
                                           {std::string(CALL_VARIABLE) + "=" + std::to_string(index),
                                            std::string(REPORT_VARIABLE) + "=" + report_path},
                                           "/dev/null");
    // No report means the inner run ended before reaching this call or before writing.
    if (!std::filesystem::exists(report_path)) {
        return "the run inside the namespace ended without a report (status " + std::to_string(status) + ")";
    }
    const std::string report = read_file(report_path);
    if (report == CANNOT_MOUNT) return std::nullopt;
    return report;
}
