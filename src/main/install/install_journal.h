#pragma once
#include <optional>
#include <string>
#include <vector>

// The record of an install in progress, written and synced before the first file of the app
// folder changes, so that a later start can finish or undo an install that was cut off.

enum class JournalState : char {
    MovingIn = 'I',    // files are moving into the app folder: a later start finishes the install
    RollingBack = 'R', // the install failed and is being undone: a later start undoes it
    Complete = 'D',    // every file is in place: only the staging folder is left to remove
};

struct JournalFile {
    std::string path;      // relative to the app folder
    bool had_old = false;  // a file stood there before the install
};

struct InstallJournal {
    std::vector<std::string> new_folders;  // folders the install makes, parents first
    std::vector<JournalFile> files;        // in the order they move in
};

// Writes the journal (state MovingIn) through a temporary name and syncs it, so the journal
// exists whole or not at all. Returns 0 or the errno of the step that failed.
int write_journal(const std::string& path, const InstallJournal& journal);

// The journal and its state; none when it is missing, cut short or not a journal.
struct ReadJournal {
    InstallJournal journal;
    JournalState state;
};
std::optional<ReadJournal> read_journal(const std::string& path);

// Changes the state in place (one byte) and syncs it. Returns 0 or an errno.
int set_journal_state(const std::string& path, JournalState state);
