#pragma once
#include <string>

// A real FAT file system for a test: an image made by mkfs.vfat, mounted over `folder` by the
// kernel's vfat driver through a loop device. Needs root, dosfstools and a kernel with vfat;
// `mounted` is false where this machine cannot mount one. (fusefat, tried where the kernel has no
// vfat, hung part-way through these tests, so it is not used.)
class FatCard {
public:
    FatCard(const std::string& folder, const std::string& image);
    ~FatCard();
    FatCard(const FatCard&) = delete;
    FatCard& operator=(const FatCard&) = delete;
    bool mounted = false;

private:
    std::string folder_;
};
