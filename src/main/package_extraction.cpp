#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <set>
#include <vector>

#include "main/files.h"
#include "main/update_install.h"
#include "main/zip_archive.h"
#include "web_engine/result.h"

namespace {

constexpr std::size_t COPY_CHUNK = 8192;

using Error = std::optional<std::string>;

// One unpacked entry waiting in the staging folder, by its path relative to both folders.
struct Staged {
    std::string path;
    bool folder = false;
};

struct Extraction {
    const std::string& app_dir;
    std::string staging;
    ZipArchive& archive;
    std::vector<Staged> staged;  // archive order, each path once
    std::set<std::string> seen;
};

std::string folder_error(int error) { return "Lỗi tạo thư mục: " + os_error_text(error); }

void note_staged(Extraction& x, const std::string& path, bool folder) {
    if (x.seen.insert(path).second) x.staged.push_back({path, folder});
}

// Whether something other than a folder stands in the app folder at one of the path's parents
// (or at the path itself): the new file or folder could not be put there.
bool blocked_in_app(const std::string& app_dir, const std::string& path, bool itself_too) {
    for (std::size_t end = path.find('/'); ; end = path.find('/', end + 1)) {
        if (end == std::string::npos && !itself_too) return false;
        const std::string at = folder_join(app_dir, path.substr(0, end));
        struct stat st;
        if (lstat(at.c_str(), &st) == 0 && !is_folder(at)) return true;
        if (end == std::string::npos) return false;
    }
}

Error write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return os_error_text(n < 0 ? errno : EIO);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

Error copy_entry_data(ZipArchive& archive, int fd) {
    char buffer[COPY_CHUNK];
    for (;;) {
        const auto n = archive.read(buffer, sizeof buffer);
        if (!n) return n.error;
        if (*n == 0) return std::nullopt;
        if (auto error = write_all(fd, buffer, *n)) return error;
    }
}

// Permission bits only: set-user-id, set-group-id and sticky bits never come from a package.
void set_permissions(int fd, const ZipEntry& entry, const std::string& path) {
    const std::string name = path.substr(path.rfind('/') + 1);
    if (entry.mode) {
        fchmod(fd, *entry.mode & 0777);
    } else if (("/" + path).find("/bin/") != std::string::npos || (name.size() > 3 && name.ends_with(".sh"))) {
        fchmod(fd, 0755);
    }
}

Error stage_file(Extraction& x, const ZipEntry& entry, const std::string& path) {
    const std::string out = folder_join(x.app_dir, path);
    if (blocked_in_app(x.app_dir, path, false)) return "Lỗi tạo tệp " + out + ": " + os_error_text(ENOTDIR);
    const std::string staged = folder_join(x.staging, path);
    if (const int error = make_folders(parent_folder(staged))) return folder_error(error);
    unlink(staged.c_str());  // the same name twice: the later entry wins
    const int fd = open(staged.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_LARGEFILE, 0666);
    if (fd < 0) return "Lỗi tạo tệp " + out + ": " + os_error_text(errno);
    Error error = copy_entry_data(x.archive, fd);
    if (!error) set_permissions(fd, entry, path);
    if (!error && fsync(fd) != 0) error = os_error_text(errno);
    if (close(fd) != 0 && !error) error = os_error_text(errno);
    if (error) return "Lỗi giải nén tệp " + out + ": " + *error;
    note_staged(x, path, false);
    return std::nullopt;
}

Error stage_folder(Extraction& x, const std::string& path) {
    if (blocked_in_app(x.app_dir, path, true)) return folder_error(ENOTDIR);
    if (const int error = make_folders(folder_join(x.staging, path))) return folder_error(error);
    note_staged(x, path, true);
    return std::nullopt;
}

Error stage_all(Extraction& x) {
    if (const int error = make_folders(x.staging)) return folder_error(error);
    for (std::size_t i = 0; i < x.archive.size(); ++i) {
        auto entry = x.archive.entry(i);
        if (!entry) return "Lỗi đọc mục " + std::to_string(i) + ": " + entry.error;
        // Names outside the app folder, the app folder itself, and files that would replace a
        // folder are skipped: the installer writes only inside it and never removes a folder.
        const auto path = safe_entry_path(entry->name);
        if (!path || path->empty()) continue;
        Error error;
        if (entry->is_folder) {
            error = stage_folder(x, *path);
        } else if (!is_folder(folder_join(x.app_dir, *path))) {
            error = stage_file(x, *entry, *path);
        }
        if (error) return error;
    }
    return std::nullopt;
}

// Makes the renames durable before the install is reported done.
void sync_folder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    syncfs(fd);
    close(fd);
}

// Moves every staged entry into the app folder: one rename per file, which replaces an old file
// whole (a running program keeps the old one it has open).
Error commit(const Extraction& x) {
    if (const int error = make_folders(x.app_dir)) return folder_error(error);
    for (const Staged& item : x.staged) {
        const std::string out = folder_join(x.app_dir, item.path);
        if (const int error = make_folders(item.folder ? out : parent_folder(out))) return folder_error(error);
        if (item.folder) continue;
        if (rename(folder_join(x.staging, item.path).c_str(), out.c_str()) != 0) {
            return "Lỗi tạo tệp " + out + ": " + os_error_text(errno);
        }
    }
    sync_folder(x.app_dir);
    return std::nullopt;
}

}  // namespace

std::string staging_folder(const std::string& app_dir) {
    const std::string parent = parent_folder(app_dir);
    const std::string name = app_dir.substr(app_dir.rfind('/') + 1);
    return folder_join(parent.empty() ? "." : parent, "." + name + ".staging");
}

std::optional<std::string> extract_package(const std::string& package, const std::string& app_dir) {
    const int fd = open(package.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "Không thể mở file zip: " + os_error_text(errno);
    close(fd);
    auto archive = ZipArchive::open(package);
    if (!archive) return "File zip không hợp lệ: " + archive.error;

    Extraction x{app_dir, staging_folder(app_dir), *archive, {}, {}};
    remove_tree(x.staging);  // left over by an install that was cut off
    Error error = stage_all(x);
    if (!error) error = commit(x);
    remove_tree(x.staging);
    return error;
}
