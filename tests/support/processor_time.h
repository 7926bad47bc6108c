#pragma once
// What a piece of work costs the thread that does it. On a machine busy with other work the clock
// also counts the time the thread waited for a processor; its processor time does not.
#include <time.h>

#include <chrono>

inline std::chrono::nanoseconds thread_processor_time() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}
