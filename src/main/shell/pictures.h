#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/work_stop.h"

struct Shell;

// The shell's picture life cycle: fetches started by the buttons, decodes asked for by drawing
// and layout, their results, and calling them off.

// Pictures being fetched or decoded for the page shown. Work for a page no longer shown (another
// page, or another screen in its place) is called off: its curl or its decoding child ends at
// once, its result is dropped, and its turn goes to the pictures of the page now shown. Shown
// again, the page asks for what it still lacks.
struct PictureWork {
    std::uint64_t job = 0;
    std::string page_key;      // the page it is for
    bool decode_only = false;  // a picture fetched before, decoded again
    std::size_t block_index = 0;  // a fetch: the block it is for
    std::string path;             // a decode: the file decoded
    StopOnDrop stop;
};

// Pictures decoded again at once, at most: a screen shows two or three.
inline constexpr std::size_t MAX_PICTURE_REDECODES = 3;

// The pause before decodes start again after one could not be started.
inline constexpr auto DECODE_RETRY_PAUSE = std::chrono::milliseconds(500);

// Counts new work for the page shown; its thread watches the flag returned.
struct NewPictureWork {
    std::uint64_t job = 0;
    StopFlag stop;
};
NewPictureWork begin_picture_fetch(Shell& shell, std::size_t block_index);
// The work that sent a result has ended; false when it had been called off (its result is not
// for the page shown).
bool end_picture_work(Shell& shell, std::uint64_t job);
// The page whose pictures may be fetched and decoded now: the shown page's key, or "" on a
// screen that does not show it.
std::string page_showing_pictures(const Shell& shell);
// Calls off the work for pages other than the one shown, and asks again for the pictures a page
// shown anew was fetching when it was left.
void call_off_other_pictures(Shell& shell);
// Starts decoding the pictures that drawing or layout asked for, a few at a time.
void start_wanted_decodes(Shell& shell);
// Lays the page out again when drawing found its layout outdated; true when it did (the frame is
// drawn again).
bool refresh_outdated_layout(Shell& shell);

// Picture fetch threads alive at once.
inline constexpr std::size_t MAX_IMAGE_FETCHES = 4;

// Marks block `index` of the shown page as requested and fetches its picture, when it has one
// that is neither shown nor already asked for, and it is not being fetched already: a picture
// fetched before that could not be shown is fetched again. With all fetch threads busy the press
// does nothing and the placeholder can be pressed again later.
void start_image_fetch(Shell& shell, std::size_t index);
// Opens the download dialog for the picture of block `index`; false when there is none to save.
bool save_image(Shell& shell, std::size_t index);
// Picture fetch threads running now.
std::size_t image_fetches_running();
// Applies what the picture workers answered (one picture a pass).
void apply_image_results(Shell& shell);
