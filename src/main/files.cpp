/*
 * Provides thin POSIX wrappers for writing to the card: joining and splitting paths, creating
 * folders, writing everything, syncing a folder, reading a size, removing a tree and listing a
 * folder. Failures come back as errno values or empty optionals, and none of the functions keeps
 * state between calls.
 */
#include "main/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

std::string folder_join(std::string_view folder, std::string_view name) {
    std::string path(folder);
    path += '/';
    path += name;
    return path;
}

std::string parent_folder(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

bool is_folder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write would make the loop spin forever, so it is reported as EIO.
        if (n <= 0) return n < 0 ? errno : EIO;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

int sync_folder(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    return error;
}

int make_folders(const std::string& path) {
    if (path.empty()) return 0;
    std::size_t end = 0;
    while (end != std::string::npos) {
        // Searching from end + 1 skips the leading slash of an absolute path. For "/a/b" the steps
        // are "/a", then the whole path once find returns npos.
        end = path.find('/', end + 1);
        const std::string step = path.substr(0, end);
        if (mkdir(step.c_str(), 0777) == 0) continue;
        const int error = errno;
        if (error != EEXIST) return error;
        // EEXIST on a file rather than a folder is reported as ENOTDIR.
        if (!is_folder(step)) return ENOTDIR;
    }
    return 0;
}

std::optional<std::uint64_t> file_size(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

namespace {

int remove_one(const char* path, const struct stat*, int, struct FTW*) {
    // Removal errors are ignored, and returning 0 keeps the walk going.
    remove(path);
    return 0;
}

}  // namespace

void remove_tree(const std::string& path) {
    // FTW_DEPTH visits a folder's contents before the folder itself, so each folder is empty when
    // it is removed. At most 16 descriptors are held open during the walk.
    nftw(path.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS);
}

std::optional<std::vector<std::string>> folder_entries(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    closedir(dir);
    // readdir gives no fixed order, so the names are sorted before they are returned.
    std::sort(names.begin(), names.end());
    return names;
}
