#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "main/files.h"
#include "main/install/install_steps.h"
#include "base/result.h"

namespace {

constexpr std::size_t COPY_CHUNK = 8192;

struct Staging {
    const InstallArea& area;
    ZipArchive& archive;
    std::vector<StagedEntry>& staged;
    std::set<std::string> seen;
};

std::string folder_error(int error) { return "Lỗi tạo thư mục: " + os_error_text(error); }

void note_staged(Staging& s, const std::string& path, bool folder) {
    if (s.seen.insert(path).second) s.staged.push_back({path, folder});
}

// What stands in the app folder at one of the path's parents (or at the path itself) that the
// new file or folder could not go under: a file (ENOTDIR), or a symbolic link (ELOOP), through
// which the install would write outside the app folder. 0 when nothing does.
int blocked_in_app(const std::string& app_dir, const std::string& path, bool itself_too) {
    for (std::size_t end = path.find('/'); ; end = path.find('/', end + 1)) {
        if (end == std::string::npos && !itself_too) return 0;
        struct stat st;
        if (lstat(folder_join(app_dir, path.substr(0, end)).c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) return ELOOP;
            if (!S_ISDIR(st.st_mode)) return ENOTDIR;
        }
        if (end == std::string::npos) return 0;
    }
}

InstallError copy_entry_data(ZipArchive& archive, int fd) {
    char buffer[COPY_CHUNK];
    for (;;) {
        const auto n = archive.read(buffer, sizeof buffer);
        if (!n) return n.error;
        if (*n == 0) return std::nullopt;
        if (const int error = write_all(fd, {buffer, *n})) return os_error_text(error);
    }
}

// What the console starts must be runnable the moment it is in place: the binaries and the launch
// script get their execute bits here, before they move in, not only afterwards.
bool started_by_console(const std::string& path) {
    if (path == "launch.sh") return true;
    return path.starts_with("bin/") && path.find('/', 4) == std::string::npos && path[4] != '.';
}

// Permission bits only: set-user-id, set-group-id and sticky bits never come from a package.
void set_permissions(int fd, const ZipEntry& entry, const std::string& path) {
    const std::string name = path.substr(path.rfind('/') + 1);
    mode_t mode = 0;
    if (entry.mode) {
        mode = *entry.mode & 0777;
    } else if (("/" + path).find("/bin/") != std::string::npos || (name.size() > 3 && name.ends_with(".sh"))) {
        mode = 0755;
    }
    if (started_by_console(path)) {
        struct stat st;
        if (mode == 0 && fstat(fd, &st) == 0) mode = st.st_mode & 0777;
        mode |= (mode & 0444) >> 2;  // executable for whoever may read it
    }
    if (mode != 0) fchmod(fd, mode);
}

InstallError stage_file(Staging& s, const ZipEntry& entry, const std::string& path) {
    const std::string out = s.area.target(path);
    if (const int error = blocked_in_app(s.area.app_dir, path, false)) return "Lỗi tạo tệp " + out + ": " + os_error_text(error);
    if (is_folder(out)) return "Lỗi tạo tệp " + out + ": " + os_error_text(EISDIR);
    const std::string staged = s.area.fresh(path);
    if (const int error = make_folders(parent_folder(staged))) return folder_error(error);
    unlink(staged.c_str());  // the same name twice: the later entry wins
    const int fd = open(staged.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return "Lỗi tạo tệp " + out + ": " + os_error_text(errno);
    InstallError error = copy_entry_data(s.archive, fd);
    if (!error) set_permissions(fd, entry, path);
    if (!error && fsync(fd) != 0) error = os_error_text(errno);
    if (close(fd) != 0 && !error) error = os_error_text(errno);
    if (error) return "Lỗi giải nén tệp " + out + ": " + *error;
    note_staged(s, path, false);
    return std::nullopt;
}

InstallError stage_folder(Staging& s, const std::string& path) {
    if (const int error = blocked_in_app(s.area.app_dir, path, true)) return folder_error(error);
    if (const int error = make_folders(s.area.fresh(path))) return folder_error(error);
    note_staged(s, path, true);
    return std::nullopt;
}

InstallError stage_entry(Staging& s, std::size_t index) {
    auto entry = s.archive.entry(index);
    if (!entry) return "Lỗi đọc mục " + std::to_string(index) + ": " + entry.error;
    // Names outside the app folder and the app folder itself are skipped: the installer writes
    // only inside it.
    const auto path = safe_entry_path(entry->name);
    if (!path || path->empty()) return std::nullopt;
    if (const int error = s.area.step()) {
        return "Lỗi giải nén tệp " + s.area.target(*path) + ": " + os_error_text(error);
    }
    return entry->is_folder ? stage_folder(s, *path) : stage_file(s, *entry, *path);
}

}  // namespace

InstallError stage_package(ZipArchive& archive, const InstallArea& area, std::vector<StagedEntry>& staged) {
    if (const int error = make_folders(area.fresh(""))) return folder_error(error);
    Staging s{area, archive, staged, {}};
    for (std::size_t i = 0; i < archive.size(); ++i) {
        if (auto error = stage_entry(s, i)) return error;
    }
    return std::nullopt;
}
