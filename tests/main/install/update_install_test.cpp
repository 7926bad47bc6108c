/*
 * Tests the update installer through two entry points. The first is extract_package, which unpacks
 * a zip into the app folder by way of a staging folder beside it. The second is install_update,
 * which downloads the package with curl, reports progress on a channel and then extracts it. The
 * UpdateInstall fixture lays out an installed program under a temporary root and snapshots it as a
 * Tree, so each failure can be checked against that snapshot for content and mode.
 * UpdateInstallWorker adds a FakeCurl, runs install_update on the calling thread and turns each
 * event sent into text. The last test runs the real curl against a local HTTP server.
 */
#include "main/install/update_install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "main/workers/running_downloads.h"
#include "main/workers/update_workers.h"
#include "pictures/decode_host.h"
#include "support/child_processes.h"
#include "file_tree.h"
#include "support/fake_curl.h"
#include "support/http_server.h"
#include "zip_builder.h"

namespace {

namespace fs = std::filesystem;

class UpdateInstall : public testing::Test {
protected:
    void SetUp() override {
        // A fixed umask of 022 keeps the expected modes from depending on the caller's umask;
        // TearDown puts the old value back.
        old_umask = umask(022);
        // The installed program the update replaces.
        root.write("Apps/nimbra/bin/nimbra", "old binary");
        root.write("Apps/nimbra/launch.sh", "#!/bin/sh\nold launch\n");
        root.write("Apps/nimbra/config.json", "{\"old\":true}");
        root.write("Apps/nimbra/res/font.ttf", "old font");
        // The installed binary is 0755 before the snapshot, so a failed install that touched its
        // mode would show up as a difference.
        fs::permissions(app + "/bin/nimbra", fs::perms(0755));
        // Every failure case compares the app folder against this snapshot.
        before = tree_of(app);
    }
    void TearDown() override { umask(old_umask); }

    // Writes the archive bytes to the package path and then extracts. The tests read nullopt as
    // success and a string as the error message.
    std::optional<std::string> extract(const std::string& archive) {
        root.write("update.zip", archive);
        return extract_package(package, app);
    }

    mode_t old_umask = 0;
    TempDir root;
    // app and package are built from root, so root must stay declared above them: members are
    // initialised in declaration order.
    const std::string app = root.file("Apps/nimbra");
    const std::string package = root.file("update.zip");
    Tree before;
};

TEST_F(UpdateInstall, StagingFolderSitsBesideTheAppFolder) {
    // The staging folder is a hidden sibling of the app folder, not a folder inside it. Joining an
    // empty path keeps the trailing slash.
    EXPECT_EQ(staging_folder("/mnt/SDCARD/Apps/nimbra"), "/mnt/SDCARD/Apps/.nimbra.staging");
    EXPECT_EQ(app_dir_join("bin/nimbra"), "/mnt/SDCARD/Apps/nimbra/bin/nimbra");
    EXPECT_EQ(app_dir_join(""), "/mnt/SDCARD/Apps/nimbra/");
}

// Stored and deflated entries, Unix and MS-DOS modes, folders before and after their files,
// and the names that must never be written.
TEST_F(UpdateInstall, EntriesModesAndSkippedNames) {
    // An external attribute holds a Unix mode in its high 16 bits (040755 is a folder) when host
    // is Unix. With host 0 it holds MS-DOS attributes in its low byte: 0x10 folder, 0x20 archive,
    // 0x21 archive plus read-only. Without flag 0x800 a name is read as CP437; with it the name is
    // UTF-8. The last five names before res/font.ttf must be refused.
    const std::vector<ZipItem> items = {
        {.name = "bin/", .external = 040755u << 16},
        unix_file("bin/nimbra", "new binary", 0100644, true),
        unix_file("bin/helper", "setuid helper", 0104755),
        {.name = "launch.sh", .data = "#!/bin/sh\nnew launch\n", .deflate = true},
        {.name = "scripts/run.sh", .data = "run"},
        {.name = "readme.txt", .data = "read me", .host = 0, .external = 0x20},
        {.name = "notes.txt", .data = "notes"},
        {.name = "tools/bin.txt", .data = "not a binary"},
        {.name = "data/.sh", .data = "dot sh"},
        {.name = "data/", .host = 0, .external = 0x10},
        {.name = "ro.txt", .data = "read only", .host = 0, .external = 0x21},
        unix_file("link", "/etc/passwd", 0120777),
        {.name = "empty/"},
        {.name = "a/../moved.txt", .data = "moved"},
        {.name = "caf\x82.txt", .data = "cp437"},
        {.name = "ph\xe1\xbb\x9f.txt", .data = "utf8", .flags = 0x800},
        {.name = "../escape.txt", .data = "x"},
        {.name = "a/../../escape.txt", .data = "x"},
        {.name = "/tmp/absolute.txt", .data = "x"},
        {.name = std::string("nul\0.txt", 8), .data = "x"},
        {.name = "x/..", .data = "the app folder itself"},
        {.name = "res/font.ttf", .data = "new font", .deflate = true},
    };
    // nullopt means the install succeeded even though several entries were refused.
    ASSERT_EQ(extract(build_zip(items)), std::nullopt);

    // Start from the snapshot: config.json, which the package does not name, must stay as it was.
    Tree expected = before;
    expected["bin/nimbra"] = {'f', 0755, "new binary"};  // the console starts it: runnable once in place
    // The setuid bit of 0104755 is dropped, leaving 0755.
    expected["bin/helper"] = {'f', 0755, "setuid helper"};
    // launch.sh and scripts/run.sh become 0755 with no mode in their entries. tools/bin.txt and
    // data/.sh stay 0644, so neither a name containing "bin" nor a bare ".sh" counts as runnable.
    expected["launch.sh"] = {'f', 0755, "#!/bin/sh\nnew launch\n"};
    expected["scripts"] = {'d', 0755, ""};
    expected["scripts/run.sh"] = {'f', 0755, "run"};
    // MS-DOS archive attribute 0x20 gives 0664. The read-only 0x21 below gives 0444.
    expected["readme.txt"] = {'f', 0664, "read me"};
    expected["notes.txt"] = {'f', 0644, "notes"};
    expected["tools"] = {'d', 0755, ""};
    expected["tools/bin.txt"] = {'f', 0644, "not a binary"};
    expected["data"] = {'d', 0755, ""};
    expected["data/.sh"] = {'f', 0644, "dot sh"};
    expected["ro.txt"] = {'f', 0444, "read only"};
    // The symbolic-link entry (mode 0120777) is written as a regular file holding the target text,
    // not as a link.
    expected["link"] = {'f', 0777, "/etc/passwd"};
    expected["empty"] = {'d', 0755, ""};
    // "a/../moved.txt" resolves inside the app folder to moved.txt, and no folder "a" is left
    // behind.
    expected["moved.txt"] = {'f', 0644, "moved"};
    // CP437 byte 0x82 is decoded to é; the UTF-8 flagged name is kept as its bytes say.
    expected["café.txt"] = {'f', 0644, "cp437"};
    expected["phở.txt"] = {'f', 0644, "utf8"};
    expected["res/font.ttf"] = {'f', 0644, "new font"};
    EXPECT_EQ(tree_of(app), expected);
    // Nothing beside the app folder: no staging left, nothing escaped.
    EXPECT_EQ(fs::directory_iterator(root.file("Apps"))->path(), fs::path(app));
    EXPECT_EQ(std::distance(fs::directory_iterator(root.file("Apps")), fs::directory_iterator()), 1);
    // The absolute name was not written at its absolute path.
    EXPECT_FALSE(fs::exists("/tmp/absolute.txt"));
}

TEST_F(UpdateInstall, Zip64AndManyEntries) {
    // The true argument builds the archive with Zip64 records.
    ASSERT_EQ(extract(build_zip({unix_file("bin/nimbra", "zip64 binary", 0100755, true), {.name = "big.txt", .data = "b"}},
                                true)),
              std::nullopt);
    EXPECT_EQ(read_file(app + "/bin/nimbra"), "zip64 binary");
    EXPECT_EQ(read_file(app + "/big.txt"), "b");

    // 100,000 entries, more than a 16-bit count holds. All but the last are refused names, and the
    // last must still be reached and installed.
    std::vector<ZipItem> many(100'000, ZipItem{.name = "../skipped"});
    many.back() = ZipItem{.name = "last.txt", .data = "last"};
    ASSERT_EQ(extract(build_zip(many)), std::nullopt);
    EXPECT_EQ(read_file(app + "/last.txt"), "last");
}

// Every failure leaves the installed program byte for byte as it was, and no staging folder.
TEST_F(UpdateInstall, FailuresLeaveTheInstalledProgramAlone) {
    const std::vector<ZipItem> three = {
        unix_file("bin/nimbra", "new binary", 0100755, true),
        {.name = "launch.sh", .data = "new launch"},
        {.name = "config.json", .data = "{}"},
    };
    // The bad entry goes after three good ones, so the failure comes after earlier entries were
    // already written to staging, and staging must then be thrown away.
    auto with = [&](ZipItem item) {
        auto items = three;
        items.push_back(std::move(item));
        return build_zip(items);
    };
    const std::string good = build_zip(three);
    // An expected error that ends in ": " is matched as a prefix, because the reader's detail
    // after it varies.
    const struct {
        const char* name;
        std::string archive;
        std::string error;
    } cases[] = {
        {"encrypted fourth entry", with({.name = "secret.bin", .data = "xxxxxxxxxxxxsecret", .flags = 1}),
         "Lỗi đọc mục 3: unsupported Zip archive: Password required to decrypt file"},
        {"unsupported method", with({.name = "x.lzma", .data = "x", .method = 14}),
         "Lỗi đọc mục 3: unsupported Zip archive: Compression method not supported"},
        {"CRC mismatch", with({.name = "res/font.ttf", .data = "new font", .deflate = true, .crc = 1234}),
         "Lỗi giải nén tệp " + app + "/res/font.ttf: Invalid checksum"},
        {"4 GB declared", build_zip({three[0], {.name = "big.bin", .data = "small", .deflate = true,
                                                .declared_size = 0x100000000ull}}, true),
         "Lỗi giải nén tệp " + app + "/big.bin: invalid Zip archive: entry size does not match its data"},
        {"file where a folder is needed", with({.name = "config.json/x", .data = "x"}),
         "Lỗi tạo tệp " + app + "/config.json/x: Not a directory (os error 20)"},
        {"folder where a file is", with({.name = "launch.sh/"}), "Lỗi tạo thư mục: Not a directory (os error 20)"},
        {"file where a folder is", with({.name = "res", .data = "would replace a folder"}),
         "Lỗi tạo tệp " + app + "/res: Is a directory (os error 21)"},
        {"installed file where the package needs a folder", with({.name = "bin/nimbra/x", .data = "x"}),
         "Lỗi tạo tệp " + app + "/bin/nimbra/x: Not a directory (os error 20)"},
        {"a file of the package where it needs a folder",
         build_zip({three[0], {.name = "new", .data = "x"}, {.name = "new/x", .data = "y"}}),
         "Lỗi tạo thư mục: Not a directory (os error 20)"},
        {"truncated archive", good.substr(0, good.size() / 2), "File zip không hợp lệ: invalid Zip archive: "},
        {"archive cut inside its directory", good.substr(0, good.size() - 30), "File zip không hợp lệ: invalid Zip archive: "},
        {"not an archive", std::string(60'000, 'x'), "File zip không hợp lệ: invalid Zip archive: "},
    };
    for (const auto& c : cases) {
        const auto error = extract(c.archive);
        ASSERT_TRUE(error) << c.name;
        if (c.error.ends_with(": ")) {
            EXPECT_TRUE(error->starts_with(c.error)) << c.name << ": " << *error;
        } else {
            EXPECT_EQ(*error, c.error) << c.name;
        }
        // Content, modes and links all match the snapshot, and the staging folder is gone, after
        // each case.
        EXPECT_EQ(tree_of(app), before) << c.name;
        EXPECT_FALSE(fs::exists(staging_folder(app))) << c.name;
    }
    fs::remove(package);
    // A missing package fails at open time with the system error text.
    EXPECT_EQ(extract_package(package, app), "Không thể mở file zip: No such file or directory (os error 2)");
}

// A package with no file to install fails as an empty download does, and changes nothing: no
// folder of it is made.
TEST_F(UpdateInstall, PackageWithNoFileToInstall) {
    // Each case leaves nothing to write. The result is EMPTY_PACKAGE, and even a folder-only entry
    // must not create its folder.
    const struct {
        const char* name;
        std::vector<ZipItem> items;
    } cases[] = {
        {"empty", {}},
        {"folders only", {{.name = "bin/"}, {.name = "data/levels/", .external = 040755u << 16}}},
        {"every name refused",
         {{.name = "/tmp/absolute.txt", .data = "x"}, {.name = "../launch.sh", .data = "x"},
          {.name = "a/../../b.txt", .data = "x"}, {.name = "x/..", .data = "the app folder itself"}}},
        {"refused names and folders", {{.name = "new/"}, {.name = "../../escape.sh", .data = "x"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(extract(build_zip(c.items)), EMPTY_PACKAGE) << c.name;
        EXPECT_EQ(tree_of(app), before) << c.name;
        // Exactly one entry under Apps: no staging folder and no new folder remain.
        EXPECT_EQ(std::distance(fs::directory_iterator(root.file("Apps")), fs::directory_iterator()), 1) << c.name;
    }
}

// A symbolic link inside the app folder is never written through: an entry whose path passes
// through one fails the install, which changes nothing inside or outside the app folder. A link
// that an entry's own name replaces is replaced, not followed.
TEST_F(UpdateInstall, NoWriteThroughASymbolicLink) {
    root.write("outside/user.txt", "the user's file");
    root.write("outside/sub/keep.txt", "keep");
    // Three links: a folder link at the top, one nested under data, and a file link to a file
    // outside.
    fs::create_directory_symlink(root.file("outside"), app + "/ext");
    fs::create_directories(app + "/data");
    fs::create_directory_symlink(root.file("outside"), app + "/data/ext");
    fs::create_symlink(root.file("outside/user.txt"), app + "/user.txt");
    // The snapshot is retaken so it includes the links, which a failed install must keep.
    before = tree_of(app);
    const Tree outside = tree_of(root.file("outside"));
    const std::vector<ZipItem> good = {{.name = "launch.sh", .data = "new launch"}, {.name = "res/font.ttf", .data = "f"}};
    const auto with = [&](std::vector<ZipItem> more) {
        more.insert(more.begin(), good.begin(), good.end());
        return build_zip(more);
    };
    // Every case expects this loop error, whether the link is the entry's last folder, an inner
    // one, or the folder the entry names.
    const std::string loop = "Too many levels of symbolic links (os error 40)";
    const struct {
        const char* name;
        std::string archive;
        std::string error;
    } cases[] = {
        {"a file through a link", with({{.name = "ext/user.txt", .data = "replaced"}}),
         "Lỗi tạo tệp " + app + "/ext/user.txt: " + loop},
        {"a new file through a link", with({{.name = "ext/new.txt", .data = "new"}}), "Lỗi tạo tệp " + app + "/ext/new.txt: " + loop},
        {"a folder through a link", with({{.name = "ext/sub/"}}), "Lỗi tạo thư mục: " + loop},
        {"the link as a folder", with({{.name = "ext/"}}), "Lỗi tạo thư mục: " + loop},
        {"deeper", with({{.name = "data/ext/sub/keep.txt", .data = "replaced"}}),
         "Lỗi tạo tệp " + app + "/data/ext/sub/keep.txt: " + loop},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(extract(c.archive), c.error) << c.name;
        EXPECT_EQ(tree_of(app), before) << c.name;
        EXPECT_EQ(tree_of(root.file("outside")), outside) << c.name;
        EXPECT_FALSE(fs::exists(staging_folder(app))) << c.name;
    }
    // An entry named like the file link replaces the link itself. The outside file it pointed to
    // keeps its content.
    ASSERT_EQ(extract(with({{.name = "user.txt", .data = "from the package"}})), std::nullopt);
    EXPECT_FALSE(fs::is_symlink(app + "/user.txt"));
    EXPECT_EQ(read_file(app + "/user.txt"), "from the package");
    EXPECT_EQ(tree_of(root.file("outside")), outside);
}

// A staging folder left by an install that was cut off is cleared, not installed.
TEST_F(UpdateInstall, LeftoverStagingIsDiscarded) {
    // A stale staging folder already exists before the install starts.
    root.write("Apps/.nimbra.staging/stale.txt", "stale");
    ASSERT_EQ(extract(build_zip({{.name = "fresh.txt", .data = "fresh"}})), std::nullopt);
    EXPECT_FALSE(fs::exists(app + "/stale.txt"));
    EXPECT_FALSE(fs::exists(staging_folder(app)));
    EXPECT_EQ(read_file(app + "/fresh.txt"), "fresh");
}

}  // namespace

namespace {

// The address every worker test fetches unless it passes another one.
const std::string PACKAGE_URL = "https://apps.velmora.vn/api/v1/apps/nimbra/download";

// Events as text, in the order sent: "15", "50", …, "done 1.3.0", "failed: …".
using Events = std::vector<std::string>;

// Maps each variant to short text. Any other variant becomes "check event", so a stray one shows
// up in comparisons.
std::string describe(const UpdateEvent& event) {
    if (const auto* p = std::get_if<UpdateProgress>(&event)) return std::to_string(p->percent);
    if (const auto* d = std::get_if<UpdateDone>(&event)) return "done " + d->version;
    if (const auto* f = std::get_if<UpdateFailed>(&event)) return "failed: " + f->error;
    return "check event";
}

class UpdateInstallWorker : public UpdateInstall {
protected:
    // install_update runs to completion on this thread; afterwards try_recv drains every queued
    // event in the order sent. stderr goes into log.
    Events install(const std::string& url = PACKAGE_URL) {
        auto [sender, receiver] = make_channel<UpdateEvent>();
        testing::internal::CaptureStderr();
        install_update(url, "1.3.0", sender, InstallPaths{app, package});
        log = testing::internal::GetCapturedStderr();
        Events events;
        while (auto event = receiver.try_recv()) events.push_back(describe(*event));
        return events;
    }
    // Pads the same two entries with '#' filler so the archive is exactly size bytes. size must be
    // at least the bare archive's size, or the unsigned subtraction wraps.
    std::string padded_package(std::size_t size) {
        const std::vector<ZipItem> items = {unix_file("bin/nimbra", "new binary", 0100644, true),
                                            {.name = "launch.sh", .data = "#!/bin/sh\nnew\n"}};
        const std::size_t bare = build_zip(items).size();
        return build_zip(items, false, std::string(size - bare, '#'));
    }
    FakeCurl curl;
    std::string log;
};

// The package is fetched with certificate checks on and over https alone; every stage is reported; the binaries and
// the launch script are made executable; the package is removed.
TEST_F(UpdateInstallWorker, DownloadsInstallsAndReportsEachStage) {
    curl.respond(PACKAGE_URL, padded_package(50'000));
    // 15 is sent before curl runs, 50 after the download, 75 after the size check, then 95 and 100
    // around extraction. The failure cases below stop at 15, 50 or 75 to match.
    EXPECT_EQ(install(), (Events{"15", "50", "75", "95", "100", "done 1.3.0"}));
    // The URL is passed last: redirects are followed, there is a 180-second cap, https is required
    // for both the first request and any redirect, and output goes to the package path.
    EXPECT_EQ(curl.calls(), (std::vector<std::vector<std::string>>{
                                {"-sL", "--max-time", "180", "--proto", "=https", "--proto-redir", "=https", "-o",
                                 package, PACKAGE_URL}}));
    EXPECT_EQ(log, "[Updater] Starting download from: " + PACKAGE_URL + "\n[Updater] Extracting package into: " + app + "\n");
    EXPECT_EQ(read_file(app + "/bin/nimbra"), "new binary");
    EXPECT_EQ(fs::status(app + "/bin/nimbra").permissions(), fs::perms(0755));  // 0644 from the entry, then chmod +x
    EXPECT_EQ(fs::status(app + "/launch.sh").permissions(), fs::perms(0755));
    EXPECT_FALSE(fs::exists(package));
}

// Leaving the program while the package downloads: its curl is stopped and the package file
// removed; the install fails and changes nothing.
TEST_F(UpdateInstallWorker, LeavingStopsThePackageDownload) {
    // curl stalls for 20 seconds, so only stop_downloads can end it within the test's limits.
    curl.add({.url = PACKAGE_URL, .body = padded_package(60'000), .stall_seconds = 20});
    Events events;
    std::thread worker([&] { events = install(); });
    const auto started = std::chrono::steady_clock::now();
    // Polls every 2 ms, for at most 5 s, until the download has created the package file.
    while (!fs::exists(package) && std::chrono::steady_clock::now() - started < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(fs::exists(package)) << "the download never started";
    stop_downloads();
    EXPECT_EQ(running_children(decode_host_pid()), 0);
    EXPECT_FALSE(fs::exists(package));
    worker.join();
    // Well under the 20-second stall, so stopping really ended curl instead of waiting it out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    // A stopped download reports exit code -1.
    EXPECT_EQ(events, (Events{"15", "failed: Lỗi tải gói: exit code -1"}));
    EXPECT_FALSE(fs::exists(package));
    EXPECT_EQ(tree_of(app), before);
}

// Installed code comes over https alone: a plain http address, or a redirect to one, fails
// before anything is written; a redirect to another https address is followed.
TEST_F(UpdateInstallWorker, HttpsOnly) {
    const std::string body = padded_package(60'000);
    const std::string mirror = "http://mirror.example/p.zip";
    curl.respond(mirror, body);
    curl.respond("https://mirror.example/p.zip", body);
    curl.add({.url = PACKAGE_URL + "?to=http", .redirect_to = mirror});
    curl.add({.url = PACKAGE_URL + "?to=https", .redirect_to = "https://mirror.example/p.zip"});
    // curl exits with 1 on a protocol it refuses, whether the address is http or a redirect leads
    // to one.
    const Events refused = {"15", "failed: Lỗi tải gói: exit code 1"};
    for (const std::string& url : {mirror, PACKAGE_URL + "?to=http"}) {
        EXPECT_EQ(install(url), refused) << url;
        EXPECT_FALSE(fs::exists(package)) << url;
        EXPECT_EQ(tree_of(app), before) << url;
    }
    // A redirect from https to https is allowed and installs normally.
    EXPECT_EQ(install(PACKAGE_URL + "?to=https"), (Events{"15", "50", "75", "95", "100", "done 1.3.0"}));
    EXPECT_EQ(read_file(app + "/bin/nimbra"), "new binary");
}

TEST_F(UpdateInstallWorker, DownloadFailures) {
    struct Case {
        const char* name;
        std::string body;
        int exit_code;
        Events events;
        bool package_stays;
    };
    // 49,999 bytes, one below the 50,000 that succeeds above, is rejected as corrupt or empty.
    // Only a curl failure (exit 22) leaves the package file behind.
    const Case cases[] = {
        {"certificate or HTTP error", "error page", 22, Events{"15", "failed: Lỗi tải gói: exit code 22"}, true},
        {"49,999 bytes", padded_package(49'999), 0, Events{"15", "50", "failed: Gói tải về bị lỗi hoặc rỗng"}, false},
        {"no file to install", build_zip({{.name = "bin/"}, {.name = "../x", .data = "x"}}, false, std::string(60'000, '#')),
         0, Events{"15", "50", "75", "failed: Gói tải về bị lỗi hoặc rỗng"}, false},
        {"not an archive", std::string(60'000, 'x'), 0,
         Events{"15", "50", "75",
                "failed: Lỗi giải nén: File zip không hợp lệ: invalid Zip archive: no end of central directory record"},
         false},
    };
    for (const Case& c : cases) {
        const std::string url = PACKAGE_URL + "?case=" + c.name;
        // The names hold blanks, which curl receives escaped.
        std::string sent = url;
        // Every blank becomes %20, so the fake answers the address curl is actually given.
        for (std::size_t at; (at = sent.find(' ')) != std::string::npos;) sent.replace(at, 1, "%20");
        curl.respond(sent, c.body, c.exit_code);
        EXPECT_EQ(install(url), c.events) << c.name;
        EXPECT_EQ(fs::exists(package), c.package_stays) << c.name;
        EXPECT_EQ(tree_of(app), before) << c.name;
        // Clears any package left over so the next case starts without one.
        fs::remove(package);
    }
    // curl ends well but leaves no file.
    curl.set_default_exit(0);
    EXPECT_EQ(install("https://elsewhere.example/p.zip"), (Events{"15", "50", "failed: Không tìm thấy file tải về"}));
    // An address curl would take for an option never reaches it.
    EXPECT_EQ(install("-o/tmp/x"), (Events{"15", "failed: Lỗi kết nối tải: refused address: -o/tmp/x"}));
    for (const auto& call : curl.calls()) EXPECT_NE(call.back(), "-o/tmp/x");
    // With curl missing, starting it fails with the system error.
    curl.make_missing();
    EXPECT_EQ(install(), (Events{"15", "failed: Lỗi kết nối tải: No such file or directory (os error 2)"}));
    EXPECT_EQ(tree_of(app), before);
}

}  // namespace

namespace {

// The real curl with the installer's arguments: it knows the https-only options, and refuses a
// plain http address without fetching it, although a server there would answer with a package.
TEST(UpdateInstallWithRealCurl, PlainHttpIsRefused) {
    TempDir site, card;
    // 60,000 bytes keep the package above the size threshold, so only the protocol refusal can
    // make the install fail.
    site.write("p.zip", build_zip({{.name = "launch.sh", .data = std::string(60'000, '#')}}));
    LocalHttpServer server{site.path()};
    ASSERT_TRUE(server.running());
    const InstallPaths paths{card.file("Apps/nimbra"), card.file("update.zip")};
    auto [sender, receiver] = make_channel<UpdateEvent>();
    testing::internal::CaptureStderr();
    install_update(server.url("/p.zip"), "1.3.0", sender, paths);
    testing::internal::GetCapturedStderr();
    std::vector<std::string> events;
    while (auto event = receiver.try_recv()) events.push_back(describe(*event));
    EXPECT_EQ(events, (std::vector<std::string>{"15", "failed: Lỗi tải gói: exit code 1"}));
    EXPECT_FALSE(fs::exists(paths.package));
    // The refusal happens before extraction, so the app folder is never even created.
    EXPECT_FALSE(fs::exists(paths.app_dir));
}

}  // namespace
