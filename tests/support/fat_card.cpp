#include "support/fat_card.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/fake_curl.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr std::uintmax_t IMAGE_BYTES = 32u << 20;

// Starts a program found through PATH, its output going to `log`; -1 when it cannot.
pid_t start(std::vector<std::string> argv, const std::string& log) {
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// How a process that waitpid reported ended, with the first line of its output, which says why.
std::string ending(int status, const std::string& log) {
    const std::string text = read_file(log);
    const std::string how = WIFEXITED(status) ? "exited with " + std::to_string(WEXITSTATUS(status))
                                              : "was ended by signal " + std::to_string(WTERMSIG(status));
    return how + " (\"" + text.substr(0, text.find('\n')) + "\")";
}

// Runs a program to its end: "" when it succeeded, else what went wrong.
std::string run(const std::vector<std::string>& argv, const std::string& log) {
    const pid_t pid = start(argv, log);
    if (pid < 0) return argv[0] + " could not be started";
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : argv[0] + " " + ending(status, log);
}

bool is_mount_point(const std::string& folder) {
    struct stat here {}, above {};
    return stat(folder.c_str(), &here) == 0 && stat((folder + "/..").c_str(), &above) == 0 &&
           here.st_dev != above.st_dev;
}

// Waits up to `limit` for a child to end; kills it when it has not.
void reap(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
}

}  // namespace

FatCard::FatCard(const std::string& folder, const std::string& image, std::chrono::seconds limit)
    : folder_(folder) {
    if (geteuid() != 0) {
        why_not = "mounting a file system needs root";
        return;
    }
    const std::string log = image + ".log";
    std::ofstream(image, std::ios::binary).close();
    std::filesystem::resize_file(image, IMAGE_BYTES);
    if (const std::string error = run({"mkfs.vfat", image}, log); !error.empty()) {
        why_not = error + " (Debian package dosfstools)";
        return;
    }
    const std::string kernel = run({"mount", "-t", "vfat", "-o", "loop", image, folder}, log);
    mounted = kernel.empty() || mount_with_fusefat(image, log);
    if (!mounted) {
        why_not = "the kernel's vfat: " + kernel + "; fusefat: " + why_not;
        return;
    }
    watchdog_ = std::thread([this, limit] { watch(limit); });
}

bool FatCard::mount_with_fusefat(const std::string& image, const std::string& log) {
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
        why_not = "no /dev/fuse to use";
        return false;
    }
    // In the foreground, so that the card knows the process to wait for or to kill; on one
    // thread (-s), which served these tests faster here than fusefat's default threads.
    fusefat = start({"fusefat", "-f", "-s", "-o", "rw+", image, folder_}, log);
    if (fusefat < 0) {
        why_not = "could not be started (Debian package fusefat)";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!is_mount_point(folder_)) {
        int status = 0;
        if (waitpid(fusefat, &status, WNOHANG) == fusefat) {
            why_not = ending(status, log);
        } else if (std::chrono::steady_clock::now() >= deadline) {
            reap(fusefat, 0s);
            why_not = "had not mounted the image after 10 s";
        } else {
            std::this_thread::sleep_for(10ms);
            continue;
        }
        fusefat = -1;
        return false;
    }
    return true;
}

void FatCard::watch(std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    if (unmounting_.wait_for(lock, limit, [this] { return done_; })) return;
    ADD_FAILURE() << "the FAT card at " << folder_ << " was still in use " << limit.count()
                  << " s after it was mounted"
                  << (fusefat > 0 ? ": fusefat is killed, so that every call waiting on it fails" : "");
    if (fusefat > 0) kill(fusefat, SIGKILL);
}

FatCard::~FatCard() {
    if (!mounted) return;
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    unmounting_.notify_all();
    watchdog_.join();
    // A card still busy, or whose fusefat was killed, is detached: nothing waits on it any more.
    if (umount2(folder_.c_str(), 0) != 0) umount2(folder_.c_str(), MNT_DETACH);
    if (fusefat > 0) reap(fusefat, 10s);
}
