/*
 * Starts a loopback HTTP server, either Python's http.server or the download_server.py script, on
 * a port the system picks, and learns that port from the first line the server prints. The object
 * stops the server with SIGTERM when it goes. run_built_program runs one of the project's
 * executables, through the emulator when one is set, with an edited environment and a deadline,
 * and collects its output, exit status and peak memory. Both start their child with posix_spawn
 * and file actions that route its standard streams.
 */
#include "support/http_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <regex>
#include <vector>

#include "support/fake_curl.h"
#include "support/process_tree.h"

extern char** environ;

namespace {

// The pointers point into the strings' own buffers, and a null pointer ends the list as exec
// expects. `v` must outlive the result and must not change while the result is in use.
std::vector<char*> c_strings(std::vector<std::string>& v) {
    std::vector<char*> out;
    for (auto& s : v) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

LocalHttpServer::LocalHttpServer(const std::string& root, bool download_paths) {
    int fds[2];
    // O_CLOEXEC keeps both ends out of the server except the write end that dup2 puts on its fd 1.
    // Once this process closes its own write end, a read sees end of file when the server dies. If
    // pipe2 fails, pid_ stays -1 and port_ stays 0, so running() is false.
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Port "0" lets the system choose a free port. "-u" turns off Python's output buffering, so
    // the line with the port arrives at once.
    std::vector<std::string> argv = {"python3", "-u", "-m", "http.server", "0",
                                     "--bind", "127.0.0.1", "--directory", root};
    if (download_paths) {
        // Indices 2 and 3 hold "-m" and "http.server"; the script takes their place and gets the
        // same port, --bind and --directory arguments: {"python3", "-u", ".../download_server.py",
        // "0", "--bind", ...}.
        argv.erase(argv.begin() + 2, argv.begin() + 4);
        argv.insert(argv.begin() + 2, std::string(NIMBRA_TEST_SUPPORT_DIR) + "/download_server.py");
    }
    auto args = c_strings(argv);
    // A failed spawn sets pid_ to -1, which skips the reading loop below and the kill in the
    // destructor.
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    // The server names its port on its first line of output.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    pollfd p{fds[0], POLLIN, 0};
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
        // The 200 ms poll lets the 20 s deadline be checked while the server is silent. Bytes are
        // read one at a time so that reading stops exactly at the first newline.
        if (poll(&p, 1, 200) <= 0) continue;
        char c;
        if (read(fds[0], &c, 1) != 1) break;
        if (c == '\n') break;
        line.push_back(c);
    }
    close(fds[0]);
    std::smatch m;
    // Without "port N" in the line, port_ stays 0 and running() reports false, but a started
    // server is still stopped by the destructor.
    if (std::regex_search(line, m, std::regex("port (\\d+)"))) port_ = std::stoi(m[1]);
}

LocalHttpServer::~LocalHttpServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Blocks until the server has ended, so no server outlives its object.
        waitpid(pid_, nullptr, 0);
    }
}

std::string LocalHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

ProgramRun run_built_program(const std::string& name, const std::vector<std::string>& args,
                             const std::vector<std::string>& env, int timeout_seconds,
                             const std::string& started_when) {
    ProgramRun run;
    TempDir tmp;
    std::vector<std::string> argv;
    const std::string emulator = NIMBRA_EMULATOR;
    // posix_spawn does no PATH search, so both the emulator and the binary must be given as paths.
    if (!emulator.empty()) argv.push_back(emulator);
    argv.push_back(std::string(NIMBRA_BINARY_DIR) + "/" + name);
    argv.insert(argv.end(), args.begin(), args.end());

    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) envs.emplace_back(*e);
    for (const auto& e : env) {
        // "NAME=value" sets a variable; a bare "NAME" removes it.
        const std::size_t eq = e.find('=');
        // The key keeps its '=', so "PATH" cannot remove "PATHEXT=...". For example, "HOME=/x"
        // gives the key "HOME=", drops every old HOME entry, then adds "HOME=/x". A bare "HOME"
        // only drops them.
        const std::string key = eq == std::string::npos ? e + "=" : e.substr(0, eq + 1);
        std::erase_if(envs, [&](const std::string& x) { return x.rfind(key, 0) == 0; });
        if (eq != std::string::npos) envs.push_back(e);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, tmp.file("out").c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, tmp.file("err").c_str(), O_WRONLY | O_CREAT, 0600);
    auto a = c_strings(argv);
    auto e = c_strings(envs);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, a[0], &actions, nullptr, a.data(), e.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        run.err = std::string("spawn failed: ") + std::strerror(rc);
        return run;
    }
    // Read from the program's own processes while they run: a waited child's ru_maxrss would
    // also hold what this test program had before the exec.
    ProcessTreeWatch watch(pid);
    bool started = started_when.empty();
    // Until the text appears the deadline is 60 s. Once it is seen, the deadline becomes the
    // earlier of that and now plus the timeout. With a timeout of 30 s and the text seen at 50 s,
    // the program is killed at 60 s, not at 80 s.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(started ? timeout_seconds : 60);
    int wstatus = 0;
    while (waitpid(pid, &wstatus, WNOHANG) == 0) {
        const auto now = std::chrono::steady_clock::now();
        // The whole error file is read again on each 10 ms turn until the text shows up.
        if (!started && read_file(tmp.file("err")).find(started_when) != std::string::npos) {
            started = true;
            deadline = std::min(deadline, now + std::chrono::seconds(timeout_seconds));
        }
        if (now > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            break;
        }
        usleep(10000);
    }
    watch.stop();
    // A signal is reported as 128 plus its number, as shells do, so a program killed at the
    // deadline reports 137.
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    run.peak_kb = watch.peak_kb();
    run.out = read_file(tmp.file("out"));
    run.err = read_file(tmp.file("err"));
    return run;
}
