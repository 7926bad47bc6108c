#pragma once

// How the program starts safely and ends cleanly, whatever started or stops it.

// Descriptors 0, 1 and 2 open (on /dev/null where the launcher left them closed), before the
// program opens anything: no file or socket of its own may take their numbers, or writing to the
// error stream would write into it.
void open_standard_streams();

// SIGTERM and SIGINT end the program the way MENU does (see quit_signal); a second one ends it at
// once.
void watch_quit_signals();
// The quit signal received, or 0.
int quit_signal();

// Everything the program started stops before it returns: downloads are settled (a whole file
// kept, a partial one removed), every curl is stopped and collected, the picture files being
// fetched are removed, and the decoders' host ends with its children.
void leave_program();

// Ends the program as `signal` would have ended it, its handler put aside.
[[noreturn]] void end_by_signal(int signal);
