#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "main/app_state.h"
#include "main/channel.h"
#include "main/input_state.h"
#include "main/shell/pictures.h"
#include "main/shell/worker_channels.h"

struct Canvas;
struct Keyboard;

// What the frame loop works on for the whole run: the state it owns and lends to the button
// handling and navigation one call at a time, the channel ends, and the flags of the current pass.
struct Shell {
    AppState& app;
    Canvas& canvas;
    Keyboard& keyboard;
    Receiver<Button>& buttons;
    const InputState& input;
    WorkerChannels& channels;
    std::optional<PendingFetch> pending{};
    std::int32_t width = 0;  // of the screen
    std::int32_t height = 0;
    std::int32_t layout_width = 0;  // width - 88, the reader column
    bool dirty = true;   // this pass draws a frame
    bool running = true; // false once MENU has been handled
    bool first_pass = true;
    // Buttons received but not yet handled: a pass hands on what its time does not allow.
    std::deque<Button> backlog{};
    // When the toast in the last drawn frame expires; that pass draws again to take it away.
    std::optional<MonotonicClock::time_point> toast_drawn_until{};
    std::uint64_t frames_drawn = 0;
    // Pictures being fetched or decoded, and the page they are for ("" while no page is shown).
    std::vector<PictureWork> picture_work{};
    std::uint64_t next_picture_job = 1;
    std::string pictures_for{};
    // Blocks of the page shown whose fetches were called off when it was left, to start again.
    std::vector<std::size_t> fetches_to_resume{};
    // No decode starts before then: the last one could not be started.
    MonotonicClock::time_point decodes_paused_until{};
};

// A shell over a screen: layout width and height come from the canvas's framebuffer.
Shell make_shell(AppState& app, Canvas& canvas, Keyboard& keyboard, Receiver<Button>& buttons,
                 const InputState& input, WorkerChannels& channels);

// Lays the shown page out again at the current reading size (when there is one).
void relayout_page(Shell& shell);
