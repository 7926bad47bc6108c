#include "main/shell/frame_loop.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "graphics/canvas.h"
#include "keyboard/keyboard.h"
#include "main/program_end.h"
#include "main/shell/buttons.h"
#include "main/shell/held_directions.h"
#include "main/shell/pictures.h"
#include "main/shell/shell.h"
#include "main/shell/worker_results.h"
#include "ui/frame.h"

namespace {

constexpr long FRAME_SLEEP_MS = 16;
// Time a pass may spend on buttons, counted from its start, so that a frame still follows
// within one frame time however many buttons wait.
constexpr auto BUTTON_TIME = std::chrono::milliseconds(8);

// The user asked to quit: buttons still waiting before the MENU are dropped rather than making
// the exit wait behind them.
void handle_waiting_menu(Shell& shell) {
    auto& backlog = shell.backlog;
    const auto menu = std::find(backlog.begin(), backlog.end(), Button::Menu);
    if (menu == backlog.end()) return;
    backlog.erase(backlog.begin(), menu + 1);
    handle_button(Button::Menu, shell);
}

// Handles waiting buttons in arrival order (at least one per pass) until the pass's button
// time is used; the rest wait for the next pass, except a MENU.
void handle_queued_buttons(Shell& shell, MonotonicClock::time_point pass_start) {
    Button button{};
    while (shell.buttons.try_recv(button) == RecvStatus::Value) shell.backlog.push_back(button);
    bool first = true;
    while (!shell.backlog.empty()) {
        if (!first && MonotonicClock::now() - pass_start >= BUTTON_TIME) return handle_waiting_menu(shell);
        first = false;
        button = shell.backlog.front();
        shell.backlog.pop_front();
        handle_button(button, shell);
    }
}

// The frame on the screen shows a toast whose time is up.
bool drawn_toast_expired(const Shell& shell) {
    return shell.toast_drawn_until && MonotonicClock::now() >= *shell.toast_drawn_until;
}

void draw_frame(Shell& shell) {
    const auto now = MonotonicClock::now();
    const std::optional<Toast>& toast = shell.app.toast;
    shell.toast_drawn_until.reset();
    if (toast && now < toast->expires) shell.toast_drawn_until = toast->expires;
    render_frame(shell.canvas, shell.app, shell.keyboard);
    flush_framebuffer(shell.canvas.framebuffer);
    ++shell.frames_drawn;
}

}  // namespace

bool frame_pass(Shell& shell) {
    if (const int signal = quit_signal(); signal != 0 && shell.running) {
        std::fprintf(stderr, "[Native] Signal %d received. Exiting cleanly.\n", signal);
        shell.running = false;
        return false;
    }
    if (!shell.first_pass) {
        shell.dirty = false;
        if (!shell.running) return false;
    }
    shell.first_pass = false;
    const auto pass_start = MonotonicClock::now();

    receive_headlines(shell);
    receive_pending_page(shell);
    apply_image_results(shell);
    apply_download_events(shell);
    apply_update_events(shell);
    apply_held_directions(shell);
    shell.running = true;
    handle_queued_buttons(shell, pass_start);
    call_off_other_pictures(shell);
    if (drawn_toast_expired(shell)) shell.dirty = true;

    if (shell.dirty) draw_frame(shell);
    if (refresh_outdated_layout(shell)) draw_frame(shell);
    // What the frame or the layout found missing is decoded away from this loop.
    start_wanted_decodes(shell);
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
