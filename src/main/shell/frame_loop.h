#pragma once

struct Shell;

// One pass of the frame loop without its closing sleep: worker answers, held directions,
// buttons (as many as the pass's time allows; a waiting MENU always), then a frame when
// something marked the pass or the drawn toast has expired. Returns false, doing nothing, when
// the previous pass handled MENU.
bool frame_pass(Shell& shell);

// The frame loop: passes 16 ms apart on the monotonic clock until MENU.
void run_frame_loop(Shell& shell);

// Sleeps this long on the monotonic clock; a signal does not cut it short.
void sleep_monotonic_ms(long ms);
