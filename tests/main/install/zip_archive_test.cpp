/*
 * Checks the zip reader's path cleaning, Unix mode derivation and name decoding as pure functions,
 * then opens an archive written by build_zip and walks its entries by index.
 */
#include "main/install/zip_archive.h"

#include <gtest/gtest.h>

#include "support/fake_curl.h"
#include "zip_builder.h"

namespace {

TEST(ZipArchive, SafeEntryPaths) {
    const struct {
        std::string name;
        std::optional<std::string> path;
    } cases[] = {
        {"bin/app", "bin/app"},
        {"a/../b", "b"},
        {"./x/./y/", "x/y"},
        {"a//b", "a/b"},
        {"x/..", ""},
        {".", ""},
        {"../x", std::nullopt},
        {"a/../../x", std::nullopt},
        {"a/b/../../..", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
        {"..x/y..", "..x/y.."},
        {"a\\..\\..\\b", "a\\..\\..\\b"},  // a backslash is part of a name here
    };
    // Dot segments and doubled slashes are dropped. A leading slash, an embedded NUL or a climb
    // above the root gives nullopt, while a path that cancels out, like "x/..", gives an empty
    // string.
    for (const auto& c : cases) EXPECT_EQ(safe_entry_path(c.name), c.path) << c.name;
}

TEST(ZipArchive, UnixModes) {
    const struct {
        std::uint32_t made_by;
        std::uint32_t external;
        std::optional<std::uint32_t> mode;
    } cases[] = {
        {0x0314, 0100644u << 16, 0100644},
        {0x0314, (0100755u << 16) | 0x20, 0100755},
        {0x0314, 0x20, 0},  // Unix-made with only MS-DOS bits: an empty mode
        {0x0014, 0x20, 0100664},
        {0x0014, 0x10, 040775},
        {0x0014, 0x21, 0444},
        {0x0014, 0x11, 0555},
        {0x0014, 0, std::nullopt},
        {0x0314, 0, std::nullopt},
        {0x0B14, 0x20, std::nullopt},  // NTFS and every other system
        {0x1314, 0100644u << 16, std::nullopt},
    };
    // The host in the upper byte of made_by picks the rule. For 3, the mode is the upper 16 bits
    // of external. For 0, a mode is built from the MS-DOS bits: 0x20 gives 0100664, 0x10 a folder,
    // and 0x01 clears the write bits. Other hosts give nullopt.
    for (const auto& c : cases) EXPECT_EQ(zip_unix_mode(c.made_by, c.external), c.mode) << std::hex << c.made_by << " " << c.external;
}

TEST(ZipArchive, NamesFromCodePage437OrUtf8) {
    EXPECT_EQ(cp437_to_utf8("caf\x82 \x9b\xe1\xff.txt"), "café ¢ß\u00a0.txt");
    TempDir dir;
    // Flag 0x800 marks a UTF-8 name, so its invalid 0xFF becomes U+FFFD; without the flag, the
    // name is read as code page 437.
    dir.write("names.zip", build_zip({{.name = "caf\x82.txt", .data = "a"},
                                      {.name = "ph\xe1\xbb\x9f.txt", .data = "b", .flags = 0x800},
                                      {.name = "bad\xff.txt", .data = "c", .flags = 0x800},
                                      {.name = "dir/"}}));
    auto archive = ZipArchive::open(dir.file("names.zip"));
    ASSERT_TRUE(archive) << archive.error;
    ASSERT_EQ(archive->size(), 4u);
    const char* expected[] = {"café.txt", "phở.txt", "bad\xEF\xBF\xBD.txt", "dir/"};
    for (std::size_t i = 0; i < 4; ++i) {
        auto entry = archive->entry(i);
        ASSERT_TRUE(entry) << entry.error;
        EXPECT_EQ(entry->name, expected[i]);
        EXPECT_EQ(entry->is_folder, i == 3);
    }
    EXPECT_EQ(archive->entry(4).error, "specified file not found in archive");
    // Entries can be taken again, in any order.
    auto first = archive->entry(0);
    ASSERT_TRUE(first);
    char buffer[8];
    // read takes from the entry most recently returned by entry(), one byte here, and then returns
    // 0 at its end.
    EXPECT_EQ(*archive->read(buffer, sizeof buffer), 1u);
    EXPECT_EQ(buffer[0], 'a');
    EXPECT_EQ(*archive->read(buffer, sizeof buffer), 0u);
}

}  // namespace
