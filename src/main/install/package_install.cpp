#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "main/files.h"
#include "main/install/install_steps.h"
#include "base/result.h"

// How a cut-off install is settled: the journal exists only once every new file is staged and
// synced, so from then on the install can always be finished and is (state MovingIn). An install
// that failed on its own is marked RollingBack before it starts undoing, and is always undone.
// When finishing fails, the install is undone. Without a journal, no file of the app folder has
// changed yet (or an undone install had put every one back), and the staging folder is simply
// removed; but kept old files found without a journal that says what they are for stay.

namespace {

// Leftovers of the staging folder of a finished install: renamed in one step once the journal
// says Complete, so its removal, cut off anywhere, is still told from an install that never
// reached the app folder. Its kept old files are no longer needed: its name says so.
std::string installed_folder(const InstallArea& area) {
    return area.staging.substr(0, area.staging.size() - std::string_view(".staging").size()) + ".installed";
}

constexpr const char* ALREADY_COMPLETE = "[Updater] The update was already complete: removed what its clean-up left\n";

// A staging folder whose install changed nothing, or whose undoing is done: the kept files go
// before the journal, which goes last, so what a cut leaves is never kept files without it.
void remove_staging(const InstallArea& area) {
    remove_tree(folder_join(area.staging, "old"));
    remove_tree(folder_join(area.staging, "new"));
    remove_tree(folder_join(area.staging, "copy"));
    unlink((area.journal() + ".new").c_str());
    unlink(area.journal().c_str());
    remove_tree(area.staging);
}

// Every file is in place and the journal says so: the staging folder goes, first out of the way
// under the finished install's name.
void clean_up_finished(const InstallArea& area) {
    if (area.step() != 0) return;
    const std::string installed = installed_folder(area);
    if (rename(area.staging.c_str(), installed.c_str()) != 0) {
        remove_tree(installed);  // an earlier finished install whose removal failed
        if (rename(area.staging.c_str(), installed.c_str()) != 0) return;  // the next start tries again
    }
    sync_folder(parent_folder(installed));
    if (area.step() == 0) remove_tree(installed);
}

void finish(const InstallArea& area, const InstallJournal& journal) {
    sync_folders(area, journal, false);
    if (area.step() == 0 && set_journal_state(area.journal(), JournalState::Complete) == 0) clean_up_finished(area);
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

bool installs_a_file(const std::vector<StagedEntry>& staged) {
    return std::any_of(staged.begin(), staged.end(), [](const StagedEntry& entry) { return !entry.folder; });
}

// A staging folder without a journal that can be read: kept old files in it may be all that is
// left of them, so they are put back where no file stands and otherwise left in place; the
// rest goes only when none is left.
void settle_without_journal(const InstallArea& area) {
    const KeptFiles kept = put_back_kept_files(area);
    if (kept.left == 0) {
        remove_staging(area);
        if (kept.put_back == 0) {
            std::fprintf(stderr, "[Updater] Removed an update that was not installed: the app folder is as it was\n");
        } else {
            std::fprintf(stderr,
                         "[Updater] The record of an interrupted update is unreadable: put back %zu old files where "
                         "no file stood\n",
                         kept.put_back);
        }
        return;
    }
    std::fprintf(stderr,
                 "[Updater] The record of an interrupted update is unreadable: put back %zu old files where no file "
                 "stood, left %zu in %s\n",
                 kept.put_back, kept.left, area.staging.c_str());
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
    if (!error && !installs_a_file(staged)) error = EMPTY_PACKAGE;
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
    const InstallArea area = install_area(app_dir, seam);
    struct stat st;
    if (lstat(area.staging.c_str(), &st) != 0) {
        if (lstat(installed_folder(area).c_str(), &st) != 0) return;
        remove_tree(installed_folder(area));
        std::fputs(ALREADY_COMPLETE, stderr);
        return;
    }
    const auto journal = read_journal(area.journal());
    if (!journal) return settle_without_journal(area);
    if (journal->state == JournalState::Complete) {
        clean_up_finished(area);
        std::fputs(ALREADY_COMPLETE, stderr);
        return;
    }
    if (journal->state == JournalState::MovingIn && !move_in(area, journal->journal)) {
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
