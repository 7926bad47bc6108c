#pragma once
#include <cstddef>

struct Shell;

// What the buttons hand to workers: each gets owned copies and its own sender, on a detached thread.

// Takes the download dialog's request, adds its row to the downloads list and starts the transfer.
void start_download(Shell& shell);
void start_update_check(Shell& shell);
// Takes the update dialog's info and installs it, unless an install already runs.
void start_update_install(Shell& shell);
