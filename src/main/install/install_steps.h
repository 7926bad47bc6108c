#pragma once
#include <optional>
#include <string>
#include <vector>

#include "main/install/install_journal.h"
#include "main/install/update_install.h"
#include "main/install/zip_archive.h"

// The steps an install is made of, shared by the installer and the start-up recovery.

using InstallError = std::optional<std::string>;

// The app folder and the staging folder beside it: "new" holds the package's files until they
// move in, "old" the files they replace until the install is complete, "journal" the record.
struct InstallArea {
    std::string app_dir;
    std::string staging;
    const InstallSeam& seam;

    std::string target(const std::string& path) const;
    std::string fresh(const std::string& path) const;
    std::string kept(const std::string& path) const;
    std::string journal() const;
    // 0, or the errno the seam injects into the step about to run.
    int step() const;
};

InstallArea install_area(const std::string& app_dir, const InstallSeam& seam);

struct StagedEntry {
    std::string path;  // relative to the app folder
    bool folder = false;
};

// Writes every entry of the archive into the staging folder, checked and synced; returns the
// entries in archive order (each path once), or the failure text.
InstallError stage_package(ZipArchive& archive, const InstallArea& area, std::vector<StagedEntry>& staged);

// The journal of moving the staged entries in: the folders to make, then the files, entry points
// last.
InstallJournal plan_install(const InstallArea& area, const std::vector<StagedEntry>& staged);

// Makes the folders and moves every file in that is not in yet; safe to run again after a cut.
InstallError move_in(const InstallArea& area, const InstallJournal& journal);

// Puts back every replaced file, removes the added ones and the folders the install made; safe to
// run again after a cut. Returns the failure text when a file could not be put back.
InstallError roll_back(const InstallArea& area, const InstallJournal& journal);

// Syncs the folders the journal's files sit in: those of the staging area (`staged`), or every
// folder the moves touched (in the app folder, and the staging folders they came from and the
// old files went to), so what a state change records has already happened. (Only these folders:
// the whole card's pending writes can be far more.)
void sync_folders(const InstallArea& area, const InstallJournal& journal, bool staged);

// Kept old files found without a journal: those put back where no file stood, and those left.
struct KeptFiles {
    std::size_t put_back = 0;
    std::size_t left = 0;
};
// Puts each kept old file back where no file stands in the app folder and drops those that are
// only a second link to the file in place; the others stay where they are.
KeptFiles put_back_kept_files(const InstallArea& area);
