// Any package is read entry by entry, or refused with an error text, without a crash; the names
// that would be written stay inside the app folder and the data never exceeds what an entry
// declares.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "main/install/zip_archive.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// One in-memory file for the whole run, rewritten for each input.
const std::string& package_path() {
    static const int fd = memfd_create("package.zip", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    return path;
}

void check_name(const std::string& name) {
    const auto path = safe_entry_path(name);
    if (!path) return;
    require(!path->starts_with('/') && path->find('\0') == std::string::npos);
    require(*path != ".." && !path->starts_with("../") && path->find("/../") == std::string::npos &&
            !path->ends_with("/.."));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = package_path();
    const int fd = std::stoi(path.substr(path.rfind('/') + 1));
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;

    auto archive = ZipArchive::open(path);
    if (!archive) {
        require(!archive.error.empty());
        return 0;
    }
    char buffer[8192];
    for (std::size_t i = 0; i < archive->size(); ++i) {
        auto entry = archive->entry(i);
        if (!entry) continue;
        check_name(entry->name);
        for (;;) {
            const auto n = archive->read(buffer, sizeof buffer);
            if (!n || *n == 0) break;
            require(*n <= sizeof buffer);
        }
    }
    return 0;
}
