/*
 * Checks how an address becomes a prepared download. is_downloadable_url decides from the address
 * alone whether it is a download, and prepare_download fills a caller-owned optional slot with the
 * fetch URL, file name, category, candidate folders, chosen folder index and destination path. The
 * folders sit under the given storage base only when that base is an existing directory; otherwise
 * the base becomes ".". A second call replaces the request the slot held, including any folder
 * choice made in between.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "support/fake_curl.h"
#include "web_engine/sources/download_preparation.h"

namespace {

// The extension is read from the path's last segment with any query or fragment dropped, and case
// is ignored. So "x.tar.gz?y=.html" is a download by its ".gz", while "page.html?f=a.zip" is not.
// A trailing slash leaves no name, and with no path the host's own suffix counts. The "dl:" and
// "download:" prefixes force a download but are matched case-sensitively, so "DL:" is not one.
TEST(DownloadPreparation, WhichAddressesAreDownloads) {
    const struct {
        const char* address;
        bool download;
    } cases[] = {
        {"http://h/game.ZIP", true},         {"http://h/game.zip?x=1", true},
        {"http://h/game.zip#top", true},     {"http://h/game.zip/", false},
        {"http://h/photo.jpg", false},       {"http://h/movie.webm", true},
        {"dl:http://h/get", true},           {"download:anything", true},
        {"http://h/x.tar.gz?y=.html", true}, {"http://h/page.html?f=a.zip", false},
        {"http://h/a.zip.html", false},      {"https://files.example.gb", true},
        {"http://h/run.SH", true},           {"DL:http://h/get", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_downloadable_url(c.address), c.download) << c.address;
}

// One row of expected preparation: folder is relative to the storage base, and two_folders says
// whether <base>/Downloads is offered as a second choice.
struct Expected {
    const char* address;
    const char* url;
    const char* file_name;  // empty: the time-stamped fallback name
    const char* folder;
    const char* category;
    bool two_folders;
};

// Checks one prepared request against its row, with `base` as the storage base.
void expect_request(const DownloadRequest& r, const Expected& e, const std::string& base, std::time_t before) {
    EXPECT_EQ(r.url, e.url);
    if (*e.file_name) {
        EXPECT_EQ(r.file_name, e.file_name);
    } else {
        // The fallback is "file_<seconds>.bin". stoll stops at the dot, so "file_123.bin" yields
        // 123, which must lie between the clock read before the call and the clock now.
        ASSERT_TRUE(r.file_name.starts_with("file_") && r.file_name.ends_with(".bin")) << r.file_name;
        const long long seconds = std::stoll(r.file_name.substr(5));
        EXPECT_GE(seconds, before);
        EXPECT_LE(seconds, std::time(nullptr));
    }
    EXPECT_EQ(r.category, e.category);
    ASSERT_FALSE(r.folders.empty());
    EXPECT_EQ(r.folders[0], base + e.folder);
    EXPECT_EQ(r.folders.size(), e.two_folders ? 2u : 1u);
    if (e.two_folders) {
        EXPECT_EQ(r.folders[1], base + "/Downloads");
    }
    // A fresh request always starts on the first folder, and its destination joins that folder and
    // the name.
    EXPECT_EQ(r.selected, 0u);
    EXPECT_EQ(r.dest_path, r.folders[0] + "/" + r.file_name);
}

TEST(DownloadPreparation, NameCategoryAndFolders) {
    // Categories with their own folder (ROMs, books, music, images) also offer Downloads.
    // Archives, software and the unrecognised "other" go straight to Downloads with no second
    // choice.
    const char* rom = "Trò chơi (ROM Handheld)";
    const char* other = "Tệp tin tải về";
    // Only "%20" is shown decoded in a name ("Pokemon Red.GBA"), while "%41" stays as written.
    // ".z64" is not counted as a ROM here, yet ".bin" is. A prefixed address without a usable name
    // falls back to the time-stamped name and the ROM folder.
    const Expected cases[] = {
        {"http://h/roms/Pokemon%20Red.GBA?x=1#f", "http://h/roms/Pokemon%20Red.GBA?x=1#f", "Pokemon Red.GBA", "/Roms",
         rom, true},
        {"dl:http://h/get", "http://h/get", "", "/Roms", rom, true},
        {"download:http://h/a/b.bin", "http://h/a/b.bin", "b.bin", "/Roms", rom, true},
        {"http://h/a%41b.zip", "http://h/a%41b.zip", "a%41b.zip", "/Downloads", "Tệp nén (Archive)", false},
        {"http://h/g.z64", "http://h/g.z64", "g.z64", "/Downloads", other, false},
        {"http://h/clip.mp4", "http://h/clip.mp4", "clip.mp4", "/Downloads", other, false},
        {"http://h/Book.PDF", "http://h/Book.PDF", "Book.PDF", "/Books", "Sách & Tài liệu (E-Book/PDF)", true},
        {"http://h/s.opus", "http://h/s.opus", "s.opus", "/Music", "Nhạc & Âm thanh (Audio)", true},
        {"http://h/p.jpeg", "http://h/p.jpeg", "p.jpeg", "/Imgs", "Hình ảnh (Image)", true},
        {"http://h/backup.gz", "http://h/backup.gz", "backup.gz", "/Downloads", "Tệp nén (Archive)", false},
        {"http://h/src.TGZ", "http://h/src.TGZ", "src.TGZ", "/Downloads", "Tệp nén (Archive)", false},
        {"http://h/disc.bin", "http://h/disc.bin", "disc.bin", "/Roms", rom, true},
        {"http://h/tool.ipk", "http://h/tool.ipk", "tool.ipk", "/Downloads", "Phần mềm & Ứng dụng", false},
        {"http://h/x.b", "http://h/x.b", "x.b", "/Downloads", other, false},
        {"http://h/name.", "http://h/name.", "name.", "/Downloads", other, false},
        // A last segment that is no file name, or no path at all: the fallback name, a ROM.
        {"dl:http://h/script", "http://h/script", "", "/Roms", rom, true},
        {"dl:game.zip", "game.zip", "", "/Roms", rom, true},
        {"dl:http://h/", "http://h/", "", "/Roms", rom, true},
        // "." and ".." would make the destination a folder.
        {"dl:http://h/a/..", "http://h/a/..", "", "/Roms", rom, true},
        {"dl:http://h/a/.?x=1", "http://h/a/.?x=1", "", "/Roms", rom, true},
    };
    TempDir card;
    const std::string missing = card.file("not-mounted");
    // Each row runs twice. Under a real directory the folders sit beneath it; under a path that
    // does not exist the base becomes ".", so "/Roms" yields "./Roms".
    for (const auto& [base_given, base] : {std::pair{card.path(), card.path()}, std::pair{missing, std::string(".")}}) {
        for (const Expected& e : cases) {
            SCOPED_TRACE(std::string(e.address) + " with base " + base);
            // Read before the call so that the fallback name's seconds can be bounded from below.
            const std::time_t before = std::time(nullptr);
            std::optional<DownloadRequest> slot;
            prepare_download(slot, e.address, base_given);
            ASSERT_TRUE(slot);
            expect_request(*slot, e, base, before);
        }
    }
}

TEST(DownloadPreparation, ANewRequestReplacesThePendingOne) {
    TempDir card;
    std::optional<DownloadRequest> slot;
    prepare_download(slot, "http://h/a.gba", card.path());
    // Simulates picking the second folder, so the next call must reset both the index and the
    // path.
    slot->selected = 1;
    slot->dest_path = slot->folders[1] + "/a.gba";
    prepare_download(slot, "http://h/b.nes", card.path());
    EXPECT_EQ(slot->file_name, "b.nes");
    EXPECT_EQ(slot->selected, 0u);
    EXPECT_EQ(slot->dest_path, card.path() + "/Roms/b.nes");
    EXPECT_EQ(slot->url, "http://h/b.nes");
}

TEST(DownloadPreparation, ACardThatIsAFileIsNotMounted) {
    TempDir dir;
    dir.write("card", "not a folder");
    std::optional<DownloadRequest> slot;
    // A path that exists but is a regular file is treated like a missing card, so the base becomes
    // ".".
    prepare_download(slot, "http://h/a.zip", dir.file("card"));
    EXPECT_EQ(slot->dest_path, "./Downloads/a.zip");
}

}  // namespace
