/*
 * Turns held directions into cursor movement or page scrolling once per frame pass. Each axis
 * combines the hat, the arrow keys and the stick into one value. In cursor mode the cursor speeds
 * up the longer a direction is held; otherwise vertical input scrolls the open page.
 */
#include "main/shell/held_directions.h"

#include <algorithm>
#include <cstdlib>

#include "main/shell/shell.h"

namespace {

float sign(std::int32_t v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }

// One axis: the hat, the held arrow keys and the stick outside its dead zone, at most full speed.
float axis(std::int32_t hat, bool negative_held, bool positive_held, std::int32_t stick) {
    float d = sign(hat) - (negative_held ? 1.0f : 0.0f) + (positive_held ? 1.0f : 0.0f);
    // Right held with stick 16384 gives 1 + 0.5 = 1.5, which is clamped to 1.
    if (std::abs(static_cast<long>(stick)) > STICK_DEAD_ZONE) d += static_cast<float>(stick) / 32767.0f;
    return std::clamp(d, -1.0f, 1.0f);
}

float cursor_speed(std::uint32_t hold_frames) {
    // Counting from the first held frame: frames 1 to 8 are slow, 9 to 22 medium, and later frames
    // fast.
    if (hold_frames <= 8) return CURSOR_SPEED_SLOW;
    if (hold_frames <= 22) return CURSOR_SPEED_MEDIUM;
    return CURSOR_SPEED_FAST;
}

}  // namespace

void apply_held_directions(Shell& shell) {
    const InputState& in = shell.input;
    const float dx = axis(in.hat_x.load(), in.left_held.load(), in.right_held.load(), in.stick_x.load());
    const float dy = axis(in.hat_y.load(), in.up_held.load(), in.down_held.load(), in.stick_y.load());
    AppState& app = shell.app;
    if (dx == 0.0f && dy == 0.0f) {
        // Releasing all directions resets the acceleration.
        app.hold_frames = 0;
        return;
    }
    shell.dirty = true;
    if (app.cursor_mode) {
        ++app.hold_frames;
        const float speed = cursor_speed(app.hold_frames);
        const float right = static_cast<float>(shell.width - 6);
        const float bottom = static_cast<float>(shell.height - 6);
        // Keeps the cursor between 4 and six pixels short of each far edge.
        app.cursor_x = std::clamp(app.cursor_x + dx * speed, 4.0f, right);
        app.cursor_y = std::clamp(app.cursor_y + dy * speed, 4.0f, bottom);
        return;
    }
    if (app.screen != Screen::Page || !app.page) return;
    Page& page = *app.page;
    // Scroll steps by a fixed amount, whatever the size of dy, and stays between 0 and max_scroll.
    if (dy < 0) page.scroll = std::max(page.scroll - HELD_SCROLL_STEP, 0);
    if (dy > 0) page.scroll = std::min(page.scroll + HELD_SCROLL_STEP, page.max_scroll);
}
