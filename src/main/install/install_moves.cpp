#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>

#include "main/files.h"
#include "main/install/install_steps.h"
#include "base/result.h"

namespace {

constexpr std::size_t COPY_CHUNK = 64 * 1024;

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

// Whether the path, below the app folder, passes through a symbolic link: writing there would
// change something outside the app folder. The last component may be a link: a move replaces
// the link itself.
bool through_link(const InstallArea& area, const std::string& path) {
    for (std::size_t end = path.find('/'); end != std::string::npos; end = path.find('/', end + 1)) {
        struct stat st;
        if (lstat(area.target(path.substr(0, end)).c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return true;
    }
    return false;
}

int copy_data(int from, int to) {
    const auto buffer = std::make_unique<char[]>(COPY_CHUNK);
    for (;;) {
        const ssize_t n = read(from, buffer.get(), COPY_CHUNK);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        if (const int error = write_all(to, {buffer.get(), static_cast<std::size_t>(n)})) return error;
    }
}

// Writes a copy of the file (or of the link itself) at `from` to `to`, synced, with its
// permission bits.
int write_copy(const std::string& from, const std::string& to) {
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) return errno;
    unlink(to.c_str());  // left by a copy that was cut off
    if (S_ISLNK(st.st_mode)) {
        std::string link(static_cast<std::size_t>(st.st_size) + 1, '\0');
        const ssize_t n = readlink(from.c_str(), link.data(), link.size());
        if (n < 0) return errno;
        link.resize(static_cast<std::size_t>(n));
        return symlink(link.c_str(), to.c_str()) == 0 ? 0 : errno;
    }
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) return errno;
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    int error = out < 0 ? errno : copy_data(in, out);
    if (error == 0) fchmod(out, st.st_mode & 07777);  // a FAT card keeps no permission bits and may refuse
    if (error == 0 && fsync(out) != 0) error = errno;
    if (out >= 0 && close(out) != 0 && error == 0) error = errno;
    close(in);
    return error;
}

// Keeps the file a move replaces, before the new one is renamed over it, so the name never
// lacks a whole file: as a second link where the card allows it, otherwise (FAT cards) as a
// synced copy, which takes its kept name only once whole.
int keep_old(const InstallArea& area, const std::string& path) {
    const std::string target = area.target(path), kept = area.kept(path);
    if (const int error = make_folders(parent_folder(kept))) return error;
    if (link(target.c_str(), kept.c_str()) == 0) return 0;
    const std::string copy = folder_join(area.staging, "copy");
    if (const int error = write_copy(target, copy)) return error;
    return rename(copy.c_str(), kept.c_str()) == 0 ? 0 : errno;
}

// Keeps the old file of one replaced file not yet moved in, unless a cut left it kept already.
InstallError keep_file(const InstallArea& area, const JournalFile& file) {
    if (!file.had_old || !exists(area.fresh(file.path)) || exists(area.kept(file.path))) return std::nullopt;
    int error = area.step();
    if (error == 0 && through_link(area, file.path)) error = ELOOP;
    if (error == 0) error = keep_old(area, file.path);
    if (error != 0) return file_error(area.target(file.path), error);
    return std::nullopt;
}

// One file, from wherever a cut left it: not moved yet (its old file kept), or already in.
InstallError move_file(const InstallArea& area, const JournalFile& file) {
    const std::string fresh = area.fresh(file.path), target = area.target(file.path);
    if (!exists(fresh)) return std::nullopt;
    int error = area.step();
    if (error == 0 && through_link(area, file.path)) error = ELOOP;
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

void put_back_in(const InstallArea& area, const std::string& folder, KeptFiles& kept) {
    for (const std::string& name : folder_entries(area.kept(folder)).value_or(std::vector<std::string>{})) {
        const std::string path = folder.empty() ? name : folder + "/" + name;
        const std::string from = area.kept(path), to = area.target(path);
        struct stat old, now;
        if (lstat(from.c_str(), &old) != 0) continue;
        if (S_ISDIR(old.st_mode)) {
            put_back_in(area, path, kept);
            continue;
        }
        if (lstat(to.c_str(), &now) == 0) {
            if (now.st_dev == old.st_dev && now.st_ino == old.st_ino && unlink(from.c_str()) == 0) continue;
        } else if (errno == ENOENT && !through_link(area, path) && make_folders(parent_folder(to)) == 0 &&
                   rename(from.c_str(), to.c_str()) == 0) {
            ++kept.put_back;
            continue;
        }
        ++kept.left;
    }
}

}  // namespace

KeptFiles put_back_kept_files(const InstallArea& area) {
    KeptFiles kept;
    put_back_in(area, "", kept);
    return kept;
}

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
        if (error == 0 && through_link(area, folder)) error = ELOOP;
        if (error == 0 && mkdir(path.c_str(), 0777) != 0) error = errno;
        if (error != 0) return "Lỗi tạo thư mục: " + os_error_text(error);
    }
    // Every old file is kept, and its kept name on the card, before the first new file moves in.
    for (const JournalFile& file : journal.files) {
        if (auto error = keep_file(area, file)) return error;
    }
    std::set<std::string> kept_folders;
    for (const JournalFile& file : journal.files) {
        if (!file.had_old) continue;
        // The folders the keeping made hold names too, up to the staging folder.
        for (std::string folder = parent_folder(area.kept(file.path)); folder.size() > area.staging.size();
             folder = parent_folder(folder)) {
            if (!kept_folders.insert(folder).second) break;
        }
    }
    for (const std::string& folder : kept_folders) sync_folder(folder);
    if (!kept_folders.empty()) sync_folder(area.staging);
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
        folders.insert(parent_folder(area.fresh(file.path)));
        if (staged) continue;
        folders.insert(parent_folder(area.target(file.path)));
        if (file.had_old) folders.insert(parent_folder(area.kept(file.path)));
    }
    for (const std::string& folder : journal.new_folders) {
        folders.insert(parent_folder(staged ? area.fresh(folder) : area.target(folder)));
    }
    for (const std::string& folder : folders) sync_folder(folder);
}
