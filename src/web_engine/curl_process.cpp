#include "web_engine/curl_process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "web_engine/running_children.h"
#include "base/work_stop.h"

extern char** environ;

namespace {

// How soon a capture notices that its work was called off.
constexpr int STOP_CHECK_MS = 20;

std::vector<char*> c_argv(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    out.reserve(argv.size() + 1);
    for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

int exit_status(int wstatus) {
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

int wait_for(pid_t pid) { return exit_status(*collect_child(pid, true)); }

// The search-path lookup of execvp, done here so that "cannot start" is reported the same way
// everywhere (some emulators cannot pass a failed exec back through posix_spawnp).
Result<std::string> find_program(const std::string& name) {
    if (name.empty()) return Result<std::string>::fail(os_error_text(ENOENT));
    if (name.find('/') != std::string::npos) return Result<std::string>::ok(name);
    const char* env_path = std::getenv("PATH");
    const std::string path = env_path ? env_path : "/bin:/usr/bin";
    int error = ENOENT;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        const std::string dir = end > start ? path.substr(start, end - start) : ".";
        const std::string candidate = dir + "/" + name;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            if (access(candidate.c_str(), X_OK) == 0) return Result<std::string>::ok(candidate);
            error = EACCES;
        }
        start = end + 1;
    }
    return Result<std::string>::fail(os_error_text(error));
}

// posix_spawn with optional redirections; returns the pid or the error text.
Result<pid_t> spawn(const std::vector<std::string>& argv, posix_spawn_file_actions_t* actions) {
    if (argv.empty()) return Result<pid_t>::fail(os_error_text(EINVAL));
    auto program = find_program(argv[0]);
    if (!program) return Result<pid_t>::fail(program.error);
    auto args = c_argv(argv);
    return start_child(
        [&](pid_t& pid) { return posix_spawn(&pid, program->c_str(), actions, nullptr, args.data(), environ); });
}

}  // namespace

Result<CapturedRun> run_capture(const std::vector<std::string>& argv) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return Result<CapturedRun>::fail(os_error_text(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto pid = spawn(argv, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (!pid) {
        close(fds[0]);
        return Result<CapturedRun>::fail(pid.error);
    }
    CapturedRun run;
    // Room for the largest answer from the start: growing the buffer would copy it each time it
    // doubles, and hold the old and the new copy at once. Pages never written to cost nothing.
    run.output.reserve(MAX_CAPTURED_BYTES);
    char buf[65536];
    bool full = false;
    bool stopped = false;
    while (!full && !(stopped = work_stopped())) {
        pollfd ready{fds[0], POLLIN, 0};
        const int polled = poll(&ready, 1, STOP_CHECK_MS);
        if (polled == 0 || (polled < 0 && errno == EINTR)) continue;
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0) {
            const std::size_t room = MAX_CAPTURED_BYTES - run.output.size();
            full = static_cast<std::size_t>(n) >= room;
            run.output.append(buf, full ? room : static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    // Past the limit, or once no one waits for it, the child's answer is of no use: stop it
    // rather than read on.
    close(fds[0]);
    run.cut_short = full;
    run.status = exit_status(full || stopped ? end_child(*pid) : *collect_child(*pid, true));
    // An answer that came in full just as the work was called off is not read either.
    if (stopped || work_stopped()) return Result<CapturedRun>::fail(STOPPED_TEXT);
    return Result<CapturedRun>::ok(std::move(run));
}

Result<int> run_status(const std::vector<std::string>& argv) {
    auto pid = spawn(argv, nullptr);
    if (!pid) return Result<int>::fail(pid.error);
    return Result<int>::ok(wait_for(*pid));
}

Result<ChildProcess> run_spawn(const std::vector<std::string>& argv) {
    auto pid = spawn(argv, nullptr);
    if (!pid) return Result<ChildProcess>::fail(pid.error);
    return Result<ChildProcess>::ok(ChildProcess{*pid});
}

std::optional<int> poll_child(ChildProcess& child) {
    if (child.pid <= 0) return -1;
    const auto wstatus = collect_child(child.pid, false);
    if (!wstatus) return std::nullopt;
    child.pid = -1;
    return exit_status(*wstatus);
}

void stop_child(ChildProcess& child) {
    if (child.pid <= 0) return;
    end_child(child.pid);
    child.pid = -1;
}

std::vector<std::string> curl_command(std::vector<std::string> args) {
    args.insert(args.begin(), "curl");
    return args;
}

namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// Hex digits, colons and dots, at least two colons: no range or set curl could expand.
bool is_ipv6_literal(std::string_view text) {
    return text.find_first_not_of("0123456789abcdefABCDEF:.") == std::string_view::npos &&
           std::count(text.begin(), text.end(), ':') >= 2;
}

// Where the "[" of an IPv6 host ("scheme://[v6]" or "scheme://user@[v6]") stands, or npos.
std::size_t ipv6_host_start(std::string_view address) {
    const std::size_t scheme_end = address.find("://");
    if (scheme_end == std::string_view::npos) return std::string_view::npos;
    std::size_t host = scheme_end + 3;
    const std::size_t at = address.find_first_of("@/?#", host);
    if (at != std::string_view::npos && address[at] == '@') host = at + 1;
    if (host >= address.size() || address[host] != '[') return std::string_view::npos;
    const std::size_t close = address.find(']', host);
    if (close == std::string_view::npos || !is_ipv6_literal(address.substr(host + 1, close - host - 1))) {
        return std::string_view::npos;
    }
    return host;
}

}  // namespace

std::optional<std::string> curl_url_argument(std::string_view address) {
    if (!address.empty() && address.front() == '-') return std::nullopt;
    const std::size_t host = ipv6_host_start(address);
    const std::size_t host_end = host == std::string_view::npos ? host : address.find(']', host);
    std::string out;
    out.reserve(address.size());
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (i == host || i == host_end) {
            out += address[i];
            continue;
        }
        const auto byte = static_cast<unsigned char>(address[i]);
        // curl refuses a blank or a control character in an address (exit 3); a browser sends
        // them escaped. curl escapes bytes past ASCII itself.
        if (byte <= 0x20 || byte == 0x7F || byte == '[' || byte == ']' || byte == '{' || byte == '}') {
            out += '%';
            out += HEX_DIGITS[byte >> 4];
            out += HEX_DIGITS[byte & 0x0F];
        } else {
            out += address[i];
        }
    }
    return out;
}

std::string refused_address_text(std::string_view address) { return "refused address: " + std::string(address); }
