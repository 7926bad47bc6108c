#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

#include "main/files.h"
#include "main/install/install_steps.h"
#include "web_engine/result.h"

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// What the console's launcher reads or runs, straight from the app folder.
bool entry_point(const std::string& path) {
    if (path.find('/') != std::string::npos) return false;
    return path.ends_with(".sh") || path == "config.json";
}

// Order of the moves: plain files first, then the entry points, the launch script last of all, so
// that a cut never leaves a launch script naming files that are not there yet.
int move_rank(const std::string& path) {
    if (path == "launch.sh") return 2;
    return entry_point(path) ? 1 : 0;
}

std::string file_error(const std::string& path, int error) {
    return "Lỗi tạo tệp " + path + ": " + os_error_text(error);
}

// Keeps the file a move replaces: as a second link where the card allows it, so the app folder
// never lacks the file; otherwise (FAT cards) moved aside just before the new one moves in.
int keep_old(const InstallArea& area, const std::string& path) {
    const std::string target = area.target(path), kept = area.kept(path);
    if (link(target.c_str(), kept.c_str()) == 0 || rename(target.c_str(), kept.c_str()) == 0) return 0;
    if (errno != ENOENT || !exists(target)) return errno;
    if (const int error = make_folders(parent_folder(kept))) return error;
    if (link(target.c_str(), kept.c_str()) == 0 || rename(target.c_str(), kept.c_str()) == 0) return 0;
    return errno;
}

// One file, from wherever a cut left it: not started, old file kept, or already in.
InstallError move_file(const InstallArea& area, const JournalFile& file) {
    const std::string fresh = area.fresh(file.path), target = area.target(file.path);
    if (!exists(fresh)) return std::nullopt;
    if (file.had_old && !exists(area.kept(file.path))) {
        int error = area.step();
        if (error == 0) error = keep_old(area, file.path);
        if (error != 0) return file_error(target, error);
    }
    int error = area.step();
    if (error == 0 && rename(fresh.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) return file_error(target, error);
    return std::nullopt;
}

InstallError restore_file(const InstallArea& area, const JournalFile& file) {
    const std::string kept = area.kept(file.path), target = area.target(file.path);
    int error = 0;
    if (exists(kept)) {
        error = area.step();
        if (error == 0 && rename(kept.c_str(), target.c_str()) != 0) error = errno;
    } else if (!file.had_old && !exists(area.fresh(file.path)) && exists(target)) {
        error = area.step();
        if (error == 0 && unlink(target.c_str()) != 0) error = errno;
    }
    if (error != 0) return file_error(target, error);
    return std::nullopt;
}

}  // namespace

std::string InstallArea::target(const std::string& path) const { return folder_join(app_dir, path); }
std::string InstallArea::fresh(const std::string& path) const { return folder_join(staging, "new/" + path); }
std::string InstallArea::kept(const std::string& path) const { return folder_join(staging, "old/" + path); }
std::string InstallArea::journal() const { return folder_join(staging, "journal"); }
int InstallArea::step() const { return seam ? seam() : 0; }

InstallArea install_area(const std::string& app_dir, const InstallSeam& seam) {
    return InstallArea{app_dir, staging_folder(app_dir), seam};
}

InstallJournal plan_install(const InstallArea& area, const std::vector<StagedEntry>& staged) {
    std::set<std::string> folders;  // sorted: a parent before its children
    if (!is_folder(area.app_dir)) folders.insert("");
    InstallJournal journal;
    for (const StagedEntry& entry : staged) {
        const std::string& path = entry.path;
        for (std::size_t end = path.find('/'); end != std::string::npos; end = path.find('/', end + 1)) {
            if (!exists(area.target(path.substr(0, end)))) folders.insert(path.substr(0, end));
        }
        if (entry.folder) {
            if (!exists(area.target(path))) folders.insert(path);
        } else {
            journal.files.push_back({path, exists(area.target(path))});
        }
    }
    journal.new_folders.assign(folders.begin(), folders.end());
    std::stable_sort(journal.files.begin(), journal.files.end(), [](const JournalFile& a, const JournalFile& b) {
        return move_rank(a.path) < move_rank(b.path);
    });
    return journal;
}

InstallError move_in(const InstallArea& area, const InstallJournal& journal) {
    for (const std::string& folder : journal.new_folders) {
        const std::string path = area.target(folder);
        if (exists(path)) continue;
        int error = area.step();
        if (error == 0 && mkdir(path.c_str(), 0777) != 0) error = errno;
        if (error != 0) return "Lỗi tạo thư mục: " + os_error_text(error);
    }
    for (const JournalFile& file : journal.files) {
        if (auto error = move_file(area, file)) return error;
    }
    return std::nullopt;
}

InstallError roll_back(const InstallArea& area, const InstallJournal& journal) {
    for (auto file = journal.files.rbegin(); file != journal.files.rend(); ++file) {
        if (auto error = restore_file(area, *file)) return error;
    }
    // Only the folders the install made, and only when empty: anything else was there before.
    for (auto folder = journal.new_folders.rbegin(); folder != journal.new_folders.rend(); ++folder) {
        rmdir(area.target(*folder).c_str());
    }
    return std::nullopt;
}

void sync_folders(const InstallArea& area, const InstallJournal& journal, bool staged) {
    std::set<std::string> folders = {area.staging, area.app_dir};
    for (const JournalFile& file : journal.files) {
        folders.insert(parent_folder(staged ? area.fresh(file.path) : area.target(file.path)));
        if (!staged && file.had_old) folders.insert(parent_folder(area.kept(file.path)));
    }
    for (const std::string& folder : journal.new_folders) {
        folders.insert(parent_folder(staged ? area.fresh(folder) : area.target(folder)));
    }
    for (const std::string& folder : folders) {
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        fsync(fd);
        close(fd);
    }
}
