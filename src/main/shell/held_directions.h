#pragma once

struct Shell;

// Cursor speed by consecutive passes with a direction held: slow at first, then faster.
inline constexpr float CURSOR_SPEED_SLOW = 7.0f;
inline constexpr float CURSOR_SPEED_MEDIUM = 11.0f;
inline constexpr float CURSOR_SPEED_FAST = 16.0f;
inline constexpr int STICK_DEAD_ZONE = 4000;
inline constexpr int HELD_SCROLL_STEP = 14;

// Reads the shared input state once and moves the cursor (cursor mode) or scrolls the page
// (D-pad mode) for whatever is held.
void apply_held_directions(Shell& shell);
