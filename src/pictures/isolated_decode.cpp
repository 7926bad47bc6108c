#include "pictures/isolated_decode.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <mutex>

#include "pictures/decode_child.h"
#include "pictures/decode_host.h"
#include "pictures/decode_sandbox.h"
#include "base/sanitized_build.h"
#include "base/work_stop.h"

namespace {

using Clock = std::chrono::steady_clock;

// How often a running child's memory, time and wanting are looked at. The address-space bound
// holds at once; this watch is the bound where that one cannot be set (sanitizers, emulators).
constexpr int WATCH_MS = 5;
// How soon a call waiting for its turn notices that its work was called off.
constexpr auto TURN_CHECK = std::chrono::milliseconds(20);

struct Turn {
    std::mutex mutex;
    std::condition_variable freed;
    bool taken = false;
};

// Never destroyed: detached threads may still wait for it while the program ends.
Turn& turn() {
    static auto* t = new Turn;
    return *t;
}

// The one decode at a time, held while it lives.
class TurnHold {
public:
    TurnHold() {
        Turn& t = turn();
        std::unique_lock lock(t.mutex);
        while (t.taken) {
            if (work_stopped()) return;
            t.freed.wait_for(lock, TURN_CHECK);
        }
        t.taken = true;
        held_ = true;
    }
    ~TurnHold() {
        if (!held_) return;
        Turn& t = turn();
        {
            std::lock_guard lock(t.mutex);
            t.taken = false;
        }
        t.freed.notify_one();
    }
    TurnHold(const TurnHold&) = delete;
    TurnHold& operator=(const TurnHold&) = delete;
    bool held() const { return held_; }

private:
    bool held_ = false;
};

enum class Ending { Answered, Stopped, OverMemory, OverTime, OverLong };

struct Watched {
    Ending ending = Ending::Answered;
    std::string answer;
};

// Reads the child's answer to its end, unless it passes a bound or is no longer wanted first:
// then it is killed.
Watched watch_child(const DecodeChild& child, const DecodeRequest& request, std::uint64_t start_bytes,
                    const DecodeLimits& limits) {
    const auto deadline = Clock::now() + limits.wall;
    const std::size_t longest = decode_answer_limit(request);
    Watched watched;
    char buffer[1 << 16];
    for (;;) {
        pollfd ready{child.answer_fd, POLLIN, 0};
        if (poll(&ready, 1, WATCH_MS) > 0) {
            const ssize_t got = read(child.answer_fd, buffer, sizeof buffer);
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) return watched;
            if (got > 0) watched.answer.append(buffer, static_cast<std::size_t>(got));
            if (watched.answer.size() > longest) watched.ending = Ending::OverLong;
        }
        if (watched.ending == Ending::Answered) {
            if (work_stopped()) {
                watched.ending = Ending::Stopped;
            } else if (process_memory(child.pid).resident > start_bytes + limits.memory_bytes) {
                watched.ending = Ending::OverMemory;
            } else if (Clock::now() > deadline) {
                watched.ending = Ending::OverTime;
            }
        }
        if (watched.ending != Ending::Answered) {
            kill(child.pid, SIGKILL);
            return watched;
        }
    }
}

PictureLoad refused(std::string reason) { return failed_picture(PictureFailure::Kind::Rejected, std::move(reason)); }

// No decoder could be had, or its host went with it: the picture is asked for again later.
PictureLoad postponed(std::string reason) { return failed_picture(PictureFailure::Kind::Postponed, std::move(reason)); }

// Said once per run: the kernel or an emulator would not confine the decoders.
void note_unconfined(int error) {
    static std::atomic<bool> said{false};
    if (error == 0 || said.exchange(true)) return;
    std::fprintf(stderr, "[Canvas] Pictures are decoded without a sandbox: %s\n", os_error_text(error).c_str());
}

std::string signal_reason(int signal) {
    const char* what = signal == SIGKILL                ? "the decoder was killed"
                       : signal == sandbox_signal() ? "the decoder was stopped by its sandbox"
                                                        : "the decoder crashed";
    return std::string(what) + " (signal " + std::to_string(signal) + ")";
}

// What a child that was not stopped by the watch came to, by how it ended. One whose host went
// (the status cannot be had) is judged by its answer alone.
PictureLoad judge_answer(const Watched& watched, std::optional<int> status, const DecodeRequest& request) {
    if (status && WIFSIGNALED(*status)) {
        const int signal = WTERMSIG(*status);
        if (signal == SIGXCPU) {
            return refused("decoding takes more than " + std::to_string(request.cpu_seconds) +
                           " s of processor time");
        }
        return refused(signal_reason(signal));
    }
    if (status && WIFEXITED(*status) && WEXITSTATUS(*status) != 0) {
        // A sanitizer's report of a fault ends the process this way.
        return refused("the decoder crashed (exit status " + std::to_string(WEXITSTATUS(*status)) + ")");
    }
    int unconfined = 0;
    if (auto answer = read_decode_answer(watched.answer, request, unconfined)) {
        note_unconfined(unconfined);
        return std::move(*answer);
    }
    if (!status) return postponed("the decoders' host ended");
    return refused("the decoder gave no answer");
}

PictureLoad judge(const Watched& watched, std::optional<int> status, const DecodeRequest& request,
                  const DecodeLimits& limits) {
    switch (watched.ending) {
        case Ending::Stopped: return failed_picture(PictureFailure::Kind::Stopped);
        case Ending::OverMemory: return refused(decode_memory_text(limits.memory_bytes));
        case Ending::OverTime:
            return refused("decoding takes more than " + std::to_string(limits.wall.count() / 1000) + " s");
        case Ending::OverLong: return refused("the decoder's answer is too long");
        case Ending::Answered: break;
    }
    return judge_answer(watched, status, request);
}

}  // namespace

DecodeLimits program_decode_limits() {
    DecodeLimits limits;
    if (SANITIZED_BUILD) {
        limits.memory_bytes *= 4;
        limits.cpu_seconds *= 4;
        limits.wall *= 4;
    }
    return limits;
}

PictureLoad load_picture_isolated(const std::string& path, int max_width, std::optional<PictureSize> shown,
                                  const DecodeLimits& limits) {
    const TurnHold hold;
    if (!hold.held()) return failed_picture(PictureFailure::Kind::Stopped);
    const DecodeRequest request{path, max_width, shown, limits.memory_bytes, limits.cpu_seconds};
    auto child = fork_decode_child(request);
    if (!child) return postponed("the decoder could not start: " + child.error);
    // The child starts as a copy of the host: what it holds beyond that is the decode's.
    const std::uint64_t start_bytes = process_memory(decode_host_pid()).resident;
    const Watched watched = watch_child(*child, request, start_bytes, limits);
    close(child->answer_fd);
    const std::optional<int> status = reap_decode_child(child->pid);
    return judge(watched, status, request, limits);
}
