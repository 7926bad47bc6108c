#pragma once
#include <cstdint>
#include <string>

#include "web_engine/work_stop.h"

struct Shell;

// Pictures being fetched or decoded for the page shown. Work for a page no longer shown is
// called off: its curl or its decoding child ends at once, and its turn goes to the pictures of
// the page now shown.
struct PictureWork {
    std::uint64_t job = 0;
    std::string page_key;      // the page it is for
    bool decode_only = false;  // a picture fetched before, decoded again
    StopOnDrop stop;
};

// Pictures decoded again at once, at most: a screen shows two or three.
inline constexpr std::size_t MAX_PICTURE_REDECODES = 3;

// Counts new work for the page shown; its thread watches the flag returned.
struct NewPictureWork {
    std::uint64_t job = 0;
    StopFlag stop;
};
NewPictureWork begin_picture_work(Shell& shell, bool decode_only);
// The work that sent a result has ended.
void end_picture_work(Shell& shell, std::uint64_t job);
// Calls off the work for pages other than the one shown.
void call_off_other_pictures(Shell& shell);
// Starts decoding the pictures that drawing or layout asked for, a few at a time.
void start_wanted_decodes(Shell& shell);
// Lays the page out again when drawing found its layout outdated; true when it did (the frame is
// drawn again).
bool refresh_outdated_layout(Shell& shell);
