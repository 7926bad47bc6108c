/*
 * Starts the running test again in a child process and waits for it to end. current_test names the
 * test from gtest's current test info. run_this_test_again builds the command line: the prefix,
 * the emulator if set, this executable and a filter of that name. It copies the environment with
 * TMPDIR replaced and the extra variables added, sends stdout and stderr to `output`, and spawns
 * the child with posix_spawnp.
 */
#include "support/test_rerun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

#include "support/fake_curl.h"

extern char** environ;

namespace {

// The pointers point into `strings`, which must outlive the result unresized; the trailing null
// ends argv and envp.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

std::string current_test() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // Empty when no test is running.
    return info ? std::string(info->test_suite_name()) + "." + info->name() : "";
}

int run_this_test_again(const std::vector<std::string>& prefix, const std::vector<std::string>& extra_env,
                        const std::string& output) {
    std::vector<std::string> argv = prefix;
    // An empty emulator string means the program runs natively.
    if (const std::string emulator = NIMBRA_EMULATOR; !emulator.empty()) argv.push_back(emulator);
    argv.push_back(std::filesystem::read_symlink("/proc/self/exe").string());
    argv.push_back("--gtest_filter=" + current_test());
    // The run's temporary files go with this folder: a run that ends inside a namespace (by
    // _exit) removes none itself.
    const TempDir run_tmp;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        // Any inherited TMPDIR is dropped so the child sees only its own.
        if (!std::string(*e).starts_with("TMPDIR=")) env.emplace_back(*e);
    }
    env.push_back("TMPDIR=" + run_tmp.path());
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // This comes after the open, so stderr goes to the same file as stdout.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    auto a = c_strings(argv);
    auto e = c_strings(env);
    pid_t pid = -1;
    // posix_spawnp searches PATH for argv[0], such as "unshare", and returns an error number
    // rather than setting errno.
    const int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, a.data(), e.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by signal 9 gives 137, as in the shell.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
