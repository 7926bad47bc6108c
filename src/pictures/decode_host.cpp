#include "pictures/decode_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "pictures/decode_child.h"

extern char** environ;

namespace {

enum class Ask : std::uint32_t { Decode = 1, Reap = 2 };

// One message to the host, followed by the path's bytes; a decode carries the write end of the
// answer pipe beside it.
struct Message {
    Ask ask;
    std::int32_t pid;  // Reap
    std::int32_t max_width;
    std::uint32_t shown_width;  // 0: not shown before
    std::uint32_t shown_height;
    std::uint32_t cpu_seconds;
    std::uint64_t memory_bytes;
    std::uint32_t path_bytes;
};

// Paths are ours (the picture cache's files), far shorter than this.
constexpr std::size_t MAX_PATH_BYTES = 4096;
// A host that does not answer in this time is taken for gone.
constexpr int HOST_ANSWER_MS = 5000;
// The host's own socket, once it has closed everything else.
constexpr int HOST_SOCKET_FD = 3;
// The program's file started again as a host: this argument, and the socket on HOST_SOCKET_FD.
constexpr char HOST_ARGUMENT[] = "--nimbra-decoder-host";
constexpr const char* OWN_FILE = "/proc/self/exe";
// The first thing every host says, once it serves.
constexpr std::int32_t HOST_READY = 0x4E484F53;  // "NHOS"

struct Host {
    std::mutex mutex;
    pid_t pid = -1;
    int socket = -1;            // the program's end
    bool stopped = false;       // the program is leaving
    bool file_refused = false;  // the program's file cannot be started again here (an emulator)
};

// Mappings a host forked from the running program lets go of; written at start-up, read in a
// fresh fork, where no lock may be taken.
struct KeptMappings {
    static constexpr int MOST = 4;
    void* address[MOST] = {};
    std::size_t bytes[MOST] = {};
    std::atomic<int> count{0};
};

KeptMappings& kept_mappings() {
    static KeptMappings kept;
    return kept;
}

// Never destroyed: detached decode threads may still use it while the program ends.
Host& host() {
    static auto* h = new Host;
    return *h;
}

bool send_message(int socket, const Message& message, const std::string& path, int fd) {
    iovec parts[2] = {{const_cast<Message*>(&message), sizeof message},
                      {const_cast<char*>(path.data()), path.size()}};
    msghdr header{};
    header.msg_iov = parts;
    header.msg_iovlen = 2;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    if (fd >= 0) {
        std::memset(control, 0, sizeof control);
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        cmsghdr* rights = CMSG_FIRSTHDR(&header);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(rights), &fd, sizeof fd);
    }
    for (;;) {
        const ssize_t sent = sendmsg(socket, &header, MSG_NOSIGNAL);
        if (sent >= 0) return static_cast<std::size_t>(sent) == sizeof message + path.size();
        if (errno != EINTR) return false;
    }
}

// One message into `buffer`; its length (0 when the other end closed, -1 on failure) and the
// file that came with it, if any.
ssize_t receive_message(int socket, std::vector<char>& buffer, int& fd) {
    fd = -1;
    iovec part{buffer.data(), buffer.size()};
    msghdr header{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    ssize_t got;
    do {
        got = recvmsg(socket, &header, MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    for (cmsghdr* c = got > 0 ? CMSG_FIRSTHDR(&header) : nullptr; c != nullptr; c = CMSG_NXTHDR(&header, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS && c->cmsg_len >= CMSG_LEN(sizeof(int))) {
            std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
        }
    }
    if (got > 0 && (header.msg_flags & MSG_TRUNC) != 0) return -1;
    return got;
}

bool send_reply(int socket, std::int32_t value) {
    return send(socket, &value, sizeof value, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof value);
}

int wait_status(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

// Everything the host was forked with but its socket and the error stream goes: a pipe end of
// the program's kept open here would keep a reader of the program waiting for an end that never
// comes.
void close_inherited_files(int socket) {
    if (socket != HOST_SOCKET_FD) {
        dup2(socket, HOST_SOCKET_FD);
        close(socket);
    }
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
    }
#ifdef SYS_close_range
    if (syscall(SYS_close_range, HOST_SOCKET_FD + 1, ~0u, 0) == 0) return;
#endif
    std::vector<int> open_files;
    if (DIR* dir = opendir("/proc/self/fd")) {
        const int own = dirfd(dir);
        while (const dirent* entry = readdir(dir)) {
            const int fd = std::atoi(entry->d_name);
            if (fd > HOST_SOCKET_FD && fd != own) open_files.push_back(fd);
        }
        closedir(dir);
    }
    for (const int fd : open_files) close(fd);
}

DecodeRequest request_of(const Message& message, std::string path) {
    DecodeRequest request{std::move(path), message.max_width, std::nullopt, message.memory_bytes,
                          message.cpu_seconds};
    if (message.shown_width != 0) request.shown = PictureSize{message.shown_width, message.shown_height};
    return request;
}

// Forks the child for one decode and says its process id (or the error, negated).
void fork_child(int socket, const Message& message, std::string path, int answer_fd, std::vector<pid_t>& children) {
    if (answer_fd < 0) {
        send_reply(socket, -EBADF);
        return;
    }
    const pid_t host_pid = getpid();
    const DecodeRequest request = request_of(message, std::move(path));
    const pid_t pid = fork();
    if (pid == 0) {
        close(socket);
        run_decode_child(request, answer_fd, host_pid);
    }
    const int error = errno;
    close(answer_fd);
    if (pid > 0) children.push_back(pid);
    send_reply(socket, pid > 0 ? pid : -error);
}

void reap_child(int socket, pid_t pid, std::vector<pid_t>& children) {
    const auto child = std::find(children.begin(), children.end(), pid);
    if (child == children.end()) {
        send_reply(socket, -1);
        return;
    }
    children.erase(child);
    send_reply(socket, wait_status(pid));
}

[[noreturn]] void serve(int socket) {
    prctl(PR_SET_NAME, "nimbra-decoder");
    signal(SIGCHLD, SIG_DFL);  // its children are reaped one by one, when asked
    // A stop asked of the program is the program's to handle; the host ends when it does.
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    close_inherited_files(socket);
    socket = HOST_SOCKET_FD;
    send_reply(socket, HOST_READY);
    std::vector<char> buffer(sizeof(Message) + MAX_PATH_BYTES);
    std::vector<pid_t> children;
    for (;;) {
        int fd = -1;
        const ssize_t got = receive_message(socket, buffer, fd);
        if (got <= 0) break;  // the program has ended
        Message message;
        if (static_cast<std::size_t>(got) < sizeof message) {
            if (fd >= 0) close(fd);
            continue;
        }
        std::memcpy(&message, buffer.data(), sizeof message);
        const std::size_t path_bytes = static_cast<std::size_t>(got) - sizeof message;
        if (message.ask == Ask::Decode && message.path_bytes == path_bytes) {
            fork_child(socket, message, std::string(buffer.data() + sizeof message, path_bytes), fd, children);
        } else {
            if (fd >= 0) close(fd);
            if (message.ask == Ask::Reap) reap_child(socket, message.pid, children);
        }
    }
    for (const pid_t pid : children) kill(pid, SIGKILL);
    for (const pid_t pid : children) wait_status(pid);
    _exit(0);
}

// Kills and reaps a host that no longer answers (or has ended), so the next decode starts another.
void drop_host(Host& h) {
    if (h.pid > 0) {
        kill(h.pid, SIGKILL);
        wait_status(h.pid);
    }
    if (h.socket >= 0) close(h.socket);
    h.pid = -1;
    h.socket = -1;
}

bool host_running(Host& h) {
    if (h.pid <= 0) return false;
    int status = 0;
    if (waitpid(h.pid, &status, WNOHANG) == 0) return true;
    h.pid = -1;  // reaped just now
    drop_host(h);
    return false;
}

// The host's reply to the message just sent; none when it does not come.
std::optional<std::int32_t> host_reply(const Host& h) {
    pollfd ready{h.socket, POLLIN, 0};
    int polled;
    do {
        polled = poll(&ready, 1, HOST_ANSWER_MS);
    } while (polled < 0 && errno == EINTR);
    std::int32_t value = 0;
    if (polled <= 0 || recv(h.socket, &value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
        return std::nullopt;
    }
    return value;
}

// The program's file started afresh as a host, in a fork that does only what may be done there
// before exec. One that cannot start says why (a negated error number) on its socket.
[[noreturn]] void exec_host(int socket, char* const argv[]) {
    if (socket == HOST_SOCKET_FD) {
        fcntl(socket, F_SETFD, 0);
    } else {
        dup2(socket, HOST_SOCKET_FD);  // the copy is kept across exec
    }
#ifdef SYS_close_range
    if (syscall(SYS_close_range, HOST_SOCKET_FD + 1, ~0u, 0) != 0)
#endif
    {
        rlimit files{};
        const rlim_t most = getrlimit(RLIMIT_NOFILE, &files) == 0 ? std::min<rlim_t>(files.rlim_cur, 65536) : 1024;
        for (int fd = HOST_SOCKET_FD + 1; fd < static_cast<int>(most); ++fd) close(fd);
    }
    execve(OWN_FILE, argv, environ);
    const std::int32_t error = -errno;
    send(HOST_SOCKET_FD, &error, sizeof error, MSG_NOSIGNAL);
    _exit(127);
}

// A host forked from the running program, letting go of the screen first.
[[noreturn]] void fork_host_serve(int socket) {
    const KeptMappings& kept = kept_mappings();
    for (int i = 0; i < kept.count.load(); ++i) munmap(kept.address[i], kept.bytes[i]);
    serve(socket);
}

enum class HostStart { Fork, Exec };

// Starts a host of the given kind; its first answer says it serves, or why it could not start
// (-errno). None when it neither says so nor ends.
std::optional<std::int32_t> start_host(Host& h, HostStart kind) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return -errno;
    std::string argument = HOST_ARGUMENT;
    std::string program = "nimbra-decoder";
    char* const argv[] = {program.data(), argument.data(), nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        if (kind == HostStart::Exec) exec_host(ends[1], argv);
        fork_host_serve(ends[1]);
    }
    const int error = errno;
    close(ends[1]);
    if (pid < 0) {
        close(ends[0]);
        return -error;
    }
    h.pid = pid;
    h.socket = ends[0];
    return host_reply(h);
}

// Errors that say the program's file cannot be started here at all, rather than not just now.
bool file_cannot_start(int error) {
    return error != EAGAIN && error != ENOMEM && error != ENFILE && error != EMFILE && error != EINTR;
}

// A host that runs, started when needed; false with errno set when none could be had. The first
// host is a fork of the program while it is small; any later one is the program's file started
// afresh, or where that cannot be done, a fork that lets go of the screen.
bool start_locked(Host& h, HostStart kind) {
    if (h.stopped) {
        errno = ECANCELED;
        return false;
    }
    if (host_running(h)) return true;
    if (kind == HostStart::Exec && h.file_refused) kind = HostStart::Fork;
    const auto answer = start_host(h, kind);
    if (answer == HOST_READY) return true;
    drop_host(h);
    const int error = answer && *answer < 0 ? -*answer : EPIPE;
    if (kind == HostStart::Exec && answer && *answer < 0 && file_cannot_start(error)) {
        h.file_refused = true;
        return start_locked(h, HostStart::Fork);
    }
    errno = error;
    return false;
}

Message decode_message(const DecodeRequest& request) {
    Message message{};
    message.ask = Ask::Decode;
    message.max_width = request.max_width;
    if (request.shown) {
        message.shown_width = request.shown->width;
        message.shown_height = request.shown->height;
    }
    message.cpu_seconds = request.cpu_seconds;
    message.memory_bytes = request.memory_bytes;
    message.path_bytes = static_cast<std::uint32_t>(request.path.size());
    return message;
}

// One attempt with the running host; none when the host is gone (it is dropped).
std::optional<Result<DecodeChild>> try_fork(Host& h, const DecodeRequest& request) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return Result<DecodeChild>::fail(os_error_text(errno));
    const bool sent = send_message(h.socket, decode_message(request), request.path, ends[1]);
    close(ends[1]);
    const auto reply = sent ? host_reply(h) : std::nullopt;
    if (!reply) {
        close(ends[0]);
        drop_host(h);
        return std::nullopt;
    }
    if (*reply < 0) {
        close(ends[0]);
        return Result<DecodeChild>::fail(os_error_text(-*reply));
    }
    return Result<DecodeChild>::ok(DecodeChild{*reply, ends[0]});
}

}  // namespace

void start_decode_host() {
    Host& h = host();
    std::lock_guard lock(h.mutex);
    start_locked(h, HostStart::Fork);
}

void serve_if_decode_host(const std::vector<std::string>& args) {
    if (args.size() != 2 || args[1] != HOST_ARGUMENT) return;
    int type = 0;
    socklen_t size = sizeof type;
    if (getsockopt(HOST_SOCKET_FD, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_SEQPACKET) return;
    serve(HOST_SOCKET_FD);
}

void stop_decode_host() {
    Host& h = host();
    std::lock_guard lock(h.mutex);
    h.stopped = true;
    drop_host(h);
}

void keep_mapping_from_decoders(void* address, std::size_t bytes) {
    KeptMappings& kept = kept_mappings();
    const int i = kept.count.load();
    if (i >= KeptMappings::MOST) return;
    kept.address[i] = address;
    kept.bytes[i] = bytes;
    kept.count.store(i + 1);
}

Result<DecodeChild> fork_decode_child(const DecodeRequest& request) {
    if (request.path.size() > MAX_PATH_BYTES) return Result<DecodeChild>::fail(os_error_text(ENAMETOOLONG));
    Host& h = host();
    std::lock_guard lock(h.mutex);
    // A host that ended since the last picture is started again, once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!start_locked(h, HostStart::Exec)) return Result<DecodeChild>::fail(os_error_text(errno));
        if (auto forked = try_fork(h, request)) return std::move(*forked);
    }
    return Result<DecodeChild>::fail("the decoding process does not answer");
}

std::optional<int> reap_decode_child(pid_t pid) {
    Host& h = host();
    std::lock_guard lock(h.mutex);
    if (h.pid <= 0) return std::nullopt;
    Message message{};
    message.ask = Ask::Reap;
    message.pid = pid;
    const auto reply = send_message(h.socket, message, {}, -1) ? host_reply(h) : std::nullopt;
    if (!reply) {
        drop_host(h);
        return std::nullopt;
    }
    return *reply;
}

pid_t decode_host_pid() {
    Host& h = host();
    std::lock_guard lock(h.mutex);
    return h.pid;
}
