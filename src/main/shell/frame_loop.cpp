#include "main/shell/frame_loop.h"

#include <cerrno>
#include <ctime>

#include "graphics/canvas.h"
#include "keyboard/keyboard.h"
#include "main/shell/buttons.h"
#include "main/shell/held_directions.h"
#include "main/shell/shell.h"
#include "main/shell/worker_results.h"
#include "ui/frame.h"

namespace {

constexpr long FRAME_SLEEP_MS = 16;

void handle_queued_buttons(Shell& shell) {
    Button button{};
    while (shell.buttons.try_recv(button) == RecvStatus::Value) handle_button(button, shell);
}

}  // namespace

bool frame_pass(Shell& shell) {
    if (!shell.first_pass) {
        shell.dirty = false;
        if (!shell.running) return false;
    }
    shell.first_pass = false;

    receive_headlines(shell);
    receive_pending_page(shell);
    apply_image_results(shell);
    apply_download_events(shell);
    apply_update_events(shell);
    apply_held_directions(shell);
    shell.running = true;
    handle_queued_buttons(shell);

    if (shell.dirty) {
        render_frame(shell.canvas, shell.app, shell.keyboard);
        flush_framebuffer(shell.canvas.framebuffer);
        ++shell.frames_drawn;
    }
    return true;
}

void sleep_monotonic_ms(long ms) {
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += ms / 1000;
    deadline.tv_nsec += (ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_nsec -= 1000000000L;
        ++deadline.tv_sec;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

void run_frame_loop(Shell& shell) {
    while (frame_pass(shell)) sleep_monotonic_ms(FRAME_SLEEP_MS);
}
