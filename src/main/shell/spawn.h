#pragma once
#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <utility>

#include "base/result.h"
#include "base/sanitized_build.h"

// Workers read pages and run curl; none needs the default 8 MiB of stack (the biggest frame is
// the 64 KiB pipe buffer), and small stacks keep even many workers within a 32-bit address
// space. Sanitizers make every frame several times bigger.
inline constexpr std::size_t WORKER_STACK_BYTES = SANITIZED_BUILD ? std::size_t{1} << 20 : std::size_t{256} << 10;

namespace spawn_detail {
template <class T>
void* run_task(void* task) {
    std::unique_ptr<T> owned(static_cast<T*>(task));
    (*owned)();
    return nullptr;
}

[[noreturn]] inline void stop_unable_to_spawn(int error) {
    std::fprintf(stderr, "failed to spawn thread: %s\n", os_error_text(error).c_str());
    std::abort();
}
}  // namespace spawn_detail

// Starts `body` on a new thread with a small stack, detached at once and never joined. A thread
// that cannot be started leaves the program unable to do what was asked: it stops here, without
// clean-up.
template <class F>
void spawn_detached(F&& body) {
    using Task = std::decay_t<F>;
    auto task = std::make_unique<Task>(std::forward<F>(body));
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attr, WORKER_STACK_BYTES);
    pthread_t thread;
    const int error = pthread_create(&thread, &attr, &spawn_detail::run_task<Task>, task.get());
    pthread_attr_destroy(&attr);
    if (error != 0) spawn_detail::stop_unable_to_spawn(error);
    task.release();  // the thread owns it now
}

// Threads of one kind alive at once, never more than `limit`. Lives as long as the process,
// since detached threads give their place back when they end.
struct ThreadSlots {
    const std::size_t limit;
    std::atomic<std::size_t> running{0};
};

// Like spawn_detached, on one of `slots`, given back when `body` returns. False, starting
// nothing, when all are taken.
template <class F>
bool spawn_in_slot(ThreadSlots& slots, F&& body) {
    std::size_t now = slots.running.load();
    do {
        if (now >= slots.limit) return false;
    } while (!slots.running.compare_exchange_weak(now, now + 1));
    spawn_detached([&slots, body = std::forward<F>(body)]() mutable {
        struct GiveBack {
            ThreadSlots& slots;
            ~GiveBack() { slots.running.fetch_sub(1); }
        } give_back{slots};
        body();
    });
    return true;
}
