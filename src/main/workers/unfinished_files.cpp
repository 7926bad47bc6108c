/*
 * Keeps a locked set of temporary files made beside their final names. A file leaves the set when
 * it is renamed into place, dropped by its writer, or removed once leaving starts. The leaving
 * flag, set under the same lock, stops later creation and renaming.
 */
#include "main/workers/unfinished_files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

namespace {

struct Unfinished {
    std::mutex lock;
    std::set<std::string> files;
    bool leaving = false;
};

// Never destroyed: detached fetch threads may still end after the program's own end.
Unfinished& unfinished() {
    static auto* u = new Unfinished;
    return *u;
}

}  // namespace

std::optional<std::string> make_unfinished_file(const std::string& beside) {
    Unfinished& u = unfinished();
    std::lock_guard guard(u.lock);
    if (u.leaving) return std::nullopt;
    std::string name = beside + ".XXXXXX";
    // mkstemp replaces the six X's in place and creates the file; the descriptor is closed at
    // once, since the writer opens the file again by name.
    const int fd = mkstemp(name.data());
    if (fd < 0) return std::nullopt;
    close(fd);
    u.files.insert(name);
    return name;
}

bool finish_file(const std::string& file, const std::string& name) {
    Unfinished& u = unfinished();
    std::lock_guard guard(u.lock);
    const bool named = !u.leaving && std::rename(file.c_str(), name.c_str()) == 0;
    if (!named) std::remove(file.c_str());
    // Erased whether or not the rename worked, so leaving never removes a file that already has
    // its real name.
    u.files.erase(file);
    return named;
}

void drop_unfinished_file(const std::string& file) {
    Unfinished& u = unfinished();
    std::lock_guard guard(u.lock);
    std::remove(file.c_str());
    u.files.erase(file);
}

void remove_unfinished_files() {
    Unfinished& u = unfinished();
    std::lock_guard guard(u.lock);
    u.leaving = true;
    for (const std::string& file : u.files) std::remove(file.c_str());
    u.files.clear();
}
