#pragma once
#include <cstddef>

struct Shell;

// What the buttons hand to workers: each gets owned copies and its own sender, on a detached thread.

// Takes the download dialog's request, adds its row to the downloads list and starts the transfer.
void start_download(Shell& shell);
// Picture fetch threads alive at once.
inline constexpr std::size_t MAX_IMAGE_FETCHES = 4;

// Marks block `index` of the shown page as requested and fetches its picture, when it has one
// that is neither shown nor already asked for, and it is not being fetched already: a picture
// fetched before that could not be shown is fetched again. With all fetch threads busy the press
// does nothing and the placeholder can be pressed again later.
void start_image_fetch(Shell& shell, std::size_t index);
// Fetches again the picture of block `index` of the shown page, whose fetch was called off when
// the page was left; true once started or no longer wanted, false when it cannot start yet.
bool resume_image_fetch(Shell& shell, std::size_t index);
// Opens the download dialog for the picture of block `index`; false when there is none to save.
bool save_image(Shell& shell, std::size_t index);
// Picture fetch threads running now.
std::size_t image_fetches_running();
void start_update_check(Shell& shell);
// Takes the update dialog's info and installs it, unless an install already runs.
void start_update_install(Shell& shell);
