#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "main/files.h"
#include "main/install/install_steps.h"
#include "web_engine/result.h"

// How a cut-off install is settled: the journal exists only once every new file is staged and
// synced, so from then on the install can always be finished and is (state MovingIn). An install
// that failed on its own is marked RollingBack before it starts undoing, and is always undone.
// When finishing fails, the install is undone. Without a journal, no file of the app folder has
// changed yet, and the staging folder is simply removed.

namespace {

// The journal goes first: a staging folder cut off while being removed then reads as one
// without a journal, which is removed again.
void remove_staging(const InstallArea& area) {
    unlink(area.journal().c_str());
    remove_tree(area.staging);
}

void finish(const InstallArea& area, const InstallJournal& journal) {
    sync_folders(area, journal, false);
    if (area.step() == 0) set_journal_state(area.journal(), JournalState::Complete);
    if (area.step() == 0) remove_staging(area);
}

// Undoes the moves after a failure; the staging folder stays when a file cannot be put back, so
// the next start tries again.
InstallError undo(const InstallArea& area, const InstallJournal& journal) {
    set_journal_state(area.journal(), JournalState::RollingBack);
    if (auto error = roll_back(area, journal)) return error;
    sync_folders(area, journal, false);
    remove_staging(area);
    return std::nullopt;
}

InstallError write_journal_step(const InstallArea& area, const InstallJournal& journal) {
    sync_folders(area, journal, true);  // the staged files are on the card before the journal names them
    int error = area.step();
    if (error == 0) error = write_journal(area.journal(), journal);
    if (error == 0) return std::nullopt;
    return "Lỗi tạo tệp " + area.journal() + ": " + os_error_text(error);
}

}  // namespace

std::string staging_folder(const std::string& app_dir) {
    const std::string parent = parent_folder(app_dir);
    const std::string name = app_dir.substr(app_dir.rfind('/') + 1);
    return folder_join(parent.empty() ? "." : parent, "." + name + ".staging");
}

std::optional<std::string> extract_package(const std::string& package, const std::string& app_dir,
                                           const InstallSeam& seam) {
    const int fd = open(package.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "Không thể mở file zip: " + os_error_text(errno);
    close(fd);
    auto archive = ZipArchive::open(package);
    if (!archive) return "File zip không hợp lệ: " + archive.error;

    recover_install(app_dir, seam);  // an earlier install cut off before this program restarted
    const InstallArea area = install_area(app_dir, seam);
    struct stat st;
    // Still there: an earlier install could not be undone, and its kept files must not be mixed
    // with a new one's.
    if (lstat(area.staging.c_str(), &st) == 0) return "Lỗi tạo thư mục: " + os_error_text(EEXIST);
    std::vector<StagedEntry> staged;
    InstallError error = stage_package(*archive, area, staged);
    const InstallJournal journal = error ? InstallJournal{} : plan_install(area, staged);
    if (!error) error = write_journal_step(area, journal);
    if (error) {
        remove_staging(area);  // nothing in the app folder has changed yet
        return error;
    }
    if (auto move_error = move_in(area, journal)) {
        undo(area, journal);
        return move_error;
    }
    finish(area, journal);
    return std::nullopt;
}

void recover_install(const std::string& app_dir, const InstallSeam& seam) {
    struct stat st;
    if (lstat(staging_folder(app_dir).c_str(), &st) != 0) return;
    const InstallArea area = install_area(app_dir, seam);
    const auto journal = read_journal(area.journal());
    if (!journal) {
        remove_staging(area);
        std::fprintf(stderr, "[Updater] Removed an update that never reached the app folder: nothing was changed\n");
        return;
    }
    if (journal->state == JournalState::Complete ||
        (journal->state == JournalState::MovingIn && !move_in(area, journal->journal))) {
        finish(area, journal->journal);
        std::fprintf(stderr, "[Updater] Finished an interrupted update: the new version is installed\n");
        return;
    }
    if (auto error = undo(area, journal->journal)) {
        std::fprintf(stderr, "[Updater] Could not undo an interrupted update, retrying at the next start: %s\n",
                     error->c_str());
        return;
    }
    std::fprintf(stderr, "[Updater] Undid an interrupted update: the previous version is installed\n");
}
