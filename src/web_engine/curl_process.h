#pragma once
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

// Desktop browser identity sent with most requests.
// curl options that allow https alone, for the request and for every redirect: for what gets
// installed as the program's own code.
inline constexpr const char* HTTPS_ONLY[] = {"--proto", "=https", "--proto-redir", "=https"};

inline constexpr const char* BROWSER_USER_AGENT =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/124.0.0.0 Safari/537.36";

// The most one captured run may deliver: the rest is not read and the child is stopped. No page
// needs more, and the program must stay small whatever a server sends.
inline constexpr std::size_t MAX_CAPTURED_BYTES = 16u << 20;

// What a waited-for child left behind: its standard output and exit status
// (-1 when it was ended by a signal).
struct CapturedRun {
    std::string output;
    int status = -1;
    bool cut_short = false;  // the answer reached MAX_CAPTURED_BYTES and the rest was not read
    bool succeeded() const { return status == 0; }
};

// A child started in the background; poll it with `poll_child`.
struct ChildProcess {
    pid_t pid = -1;
};

// The failure of a capture whose work was called off (see work_stop.h).
inline constexpr const char* STOPPED_TEXT = "stopped";

// Every child is started through the search path, without a shell, one argument per item.
// argv[0] names the program. Failure to start carries the system error text.
// stdin empty, stderr dropped; at most MAX_CAPTURED_BYTES are kept. A capture whose work is
// called off stops its child (killed and waited for), drops what it read and fails.
Result<CapturedRun> run_capture(const std::vector<std::string>& argv);
Result<int> run_status(const std::vector<std::string>& argv);           // inherits our streams
Result<ChildProcess> run_spawn(const std::vector<std::string>& argv);   // returns at once

// None while the child runs; its exit status (-1 for a signal) once it has ended.
std::optional<int> poll_child(ChildProcess& child);

// Ends a child started with `run_spawn` at once (killed and waited for).
void stop_child(ChildProcess& child);

// The curl command line for the given arguments: the program name and the arguments, in order.
std::vector<std::string> curl_command(std::vector<std::string> args);

// An address from outside (typed, linked, from a feed or an answer) as curl's URL argument.
// None when curl would read it as an option (it begins with '-'): the request must fail without
// running curl. Otherwise curl's globbing characters "[]{}" are percent-encoded (brackets around
// an IPv6 host excepted), so "[1-2000]" or "{a,b}" in an address stays one request, and so are
// blanks, control characters and DEL, as a browser sends them ("a b.html" as "a%20b.html").
// Only the argument changes: logs and pages keep the address as it was written.
std::optional<std::string> curl_url_argument(std::string_view address);

// The failure text of a request whose address `curl_url_argument` refused.
std::string refused_address_text(std::string_view address);
