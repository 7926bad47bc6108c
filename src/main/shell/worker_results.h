#pragma once

struct Shell;

// One pass's collection of worker answers, each applied to the state as it arrives and marking
// the frame for drawing when it changed something. None of them waits.
void receive_headlines(Shell& shell);
void receive_pending_page(Shell& shell);
void apply_download_events(Shell& shell);
void apply_update_events(Shell& shell);
