#include "main/files.h"

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>

#include "support/fake_curl.h"
#include "support/private_tmpfs.h"

namespace {

namespace fs = std::filesystem;

// 64-bit sizes and inode numbers in every file call, on 32-bit ARM too: set for the whole build.
TEST(Files, SixtyFourBitFileCalls) {
    EXPECT_EQ(sizeof(off_t), 8u);
    EXPECT_EQ(sizeof(ino_t), 8u);
}

// A card whose file system hands out 64-bit inode numbers: listing, sizes, folders and removal.
TEST(Files, FolderOnAFileSystemWith64BitInodes) {
    TempDir dir;
    const std::string card = dir.path();
    const auto report = in_private_tmpfs(card, "inode64,size=1m", [&]() -> std::string {
        fs::create_directories(card + "/Roms/GBA");
        std::FILE* f = std::fopen((card + "/Roms/game.gba").c_str(), "w");
        if (f == nullptr) return "cannot write on the tmpfs";
        std::fputs("rom data", f);
        std::fclose(f);
        std::string failures;
        if (folder_entries(card + "/Roms") != std::vector<std::string>{"GBA", "game.gba"}) failures += "listing; ";
        if (!is_folder(card + "/Roms/GBA") || is_folder(card + "/Roms/game.gba")) failures += "is_folder; ";
        if (file_size(card + "/Roms/game.gba") != 8u) failures += "file_size; ";
        if (make_folders(card + "/Books/new") != 0 || !is_folder(card + "/Books/new")) failures += "make_folders; ";
        remove_tree(card + "/Roms");
        if (fs::exists(card + "/Roms")) failures += "remove_tree; ";
        return failures;
    });
    if (!report) GTEST_SKIP() << "no private user and mount namespace here (unshare or mount refused)";
    EXPECT_EQ(*report, "");
}

}  // namespace
