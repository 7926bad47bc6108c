#include "main/program_end.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "pictures/decode_host.h"
#include "main/workers/running_downloads.h"
#include "main/workers/unfinished_files.h"
#include "web_engine/running_children.h"
#include "base/work_stop.h"

namespace {

volatile sig_atomic_t received = 0;

void on_quit_signal(int signal) {
    if (received != 0) {
        // Asked again while leaving: end at once.
        ::signal(signal, SIG_DFL);
        raise(signal);
        return;
    }
    received = signal;
    call_off_all_work();  // a lock-free store: the start-up's own fetches stop too
}

}  // namespace

void open_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is this one, the ones below being open.
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) close(null);
    }
}

void watch_quit_signals() {
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

int quit_signal() { return received; }

void leave_program() {
    stop_downloads();  // before curl is stopped: a download that has just finished is kept
    call_off_all_work();
    stop_running_children();
    remove_unfinished_files();
    stop_decode_host();
}

void end_by_signal(int signal) {
    ::signal(signal, SIG_DFL);
    raise(signal);
    std::_Exit(128 + signal);
}
