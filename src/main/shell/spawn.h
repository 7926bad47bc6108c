#pragma once
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

#include "web_engine/result.h"

// Starts `body` on a new thread that is detached at once and never joined. A thread that cannot
// be started leaves the program unable to do what was asked: it stops here, without clean-up.
template <class F>
void spawn_detached(F&& body) {
    try {
        std::thread(std::forward<F>(body)).detach();
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "failed to spawn thread: %s\n", os_error_text(e.code().value()).c_str());
        std::abort();
    }
}
