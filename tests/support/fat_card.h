#pragma once
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// A real FAT file system for a test: a 32 MiB image made by mkfs.vfat, mounted over `folder` by
// the kernel's vfat driver where it can (root, a kernel with vfat), else by fusefat in user space
// (root, /dev/fuse, Debian's fusefat and dosfstools). Where neither works `mounted` is false and
// `why_not` says why.
//
// A card is bounded in time: one still mounted `limit` after it was mounted fails the running
// test, and fusefat is killed, so that calls waiting on a user-space file system that stopped
// answering return (with an error) instead of hanging the test program.
class FatCard {
public:
    FatCard(const std::string& folder, const std::string& image, std::chrono::seconds limit);
    ~FatCard();
    FatCard(const FatCard&) = delete;
    FatCard& operator=(const FatCard&) = delete;

    bool mounted = false;
    std::string why_not;
    pid_t fusefat = -1;  // the process serving the card in user space; -1 under the kernel's vfat

private:
    bool mount_with_fusefat(const std::string& image, const std::string& log);
    void watch(std::chrono::seconds limit);

    std::string folder_;
    std::mutex mutex_;
    std::condition_variable unmounting_;
    bool done_ = false;
    std::thread watchdog_;
};
