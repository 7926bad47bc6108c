#pragma once
#include <optional>
#include <string>

// Files being written that take their real name only once complete (the picture cache's fetches):
// leaving the program removes the ones not finished, so none is left behind in /tmp, which is
// the console's memory. Naming a file and removing it for leaving take one lock, so a file is
// either finished under its name or removed, never both.

// A new, empty file "<beside>.XXXXXX" (unique), known as unfinished; none when it cannot be made
// or the program is leaving.
std::optional<std::string> make_unfinished_file(const std::string& beside);

// Gives the unfinished file its real name; false (and the file removed) when that fails or the
// program is leaving.
bool finish_file(const std::string& unfinished, const std::string& name);

// Removes an unfinished file that will not be completed.
void drop_unfinished_file(const std::string& unfinished);

// Leaving the program: every unfinished file is removed, and no new one is made.
void remove_unfinished_files();
