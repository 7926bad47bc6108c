// Downloads with the real curl from a local server into a temporary folder standing for the card.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "main/workers/download_worker.h"
#include "main/workers/running_downloads.h"
#include "support/fake_curl.h"
#include "support/http_server.h"

namespace {

namespace fs = std::filesystem;

struct Download {
    std::vector<DownloadProgress> progress;
    DownloadFinished finished;
    std::size_t finished_count = 0;
};

Download run_download(const std::string& dest, const std::string& url, std::uint64_t id) {
    auto [sender, receiver] = make_channel<DownloadEvent>();
    download_worker(dest, url, id, std::move(sender));
    Download d;
    while (auto event = receiver.try_recv()) {
        if (auto* p = std::get_if<DownloadProgress>(&*event)) {
            EXPECT_EQ(d.finished_count, 0u) << "progress after the finish";
            d.progress.push_back(*p);
        } else {
            d.finished = std::get<DownloadFinished>(*event);
            ++d.finished_count;
        }
    }
    EXPECT_EQ(d.finished_count, 1u);
    return d;
}

std::vector<std::string> tree(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        names.push_back(fs::relative(entry.path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::uint64_t file_size_or_zero(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

std::string random_bytes(std::size_t size) {
    std::mt19937_64 rng(42);
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; i += 8) {
        const std::uint64_t word = rng();
        std::memcpy(data.data() + i, &word, std::min<std::size_t>(8, size - i));
    }
    return data;
}

class DownloadEndToEnd : public testing::Test {
protected:
    void SetUp() override {
        site.write("game.zip", big);
        site.write("small.gba", "small rom");
        ASSERT_TRUE(server.running());
        testing::internal::CaptureStderr();
    }
    void TearDown() override { testing::internal::GetCapturedStderr(); }

    const std::string big = random_bytes(30 * 1024 * 1024);
    TempDir site;
    TempDir card;
    LocalHttpServer server{site.path(), true};
};

// A slow 30 MB answer: several growing progress reports with the announced total, the complete
// file under its final name and no partial file. A second download to the same destination at
// the same time completes too, through its own partial file.
TEST_F(DownloadEndToEnd, SlowLargeFileWithProgress) {
    const std::string dest = card.file("Downloads/game.zip");
    const std::string url = server.url("/slow/game.zip");
    Download second;
    std::thread other([&] { second = run_download(dest, url, 8); });
    const Download d = run_download(dest, url, 7);
    other.join();

    ASSERT_GE(d.progress.size(), 4u);
    std::uint64_t growth = 0;
    for (std::size_t i = 0; i < d.progress.size(); ++i) {
        EXPECT_EQ(d.progress[i].id, 7u);
        EXPECT_EQ(d.progress[i].total, big.size());
        if (i > 0) {
            EXPECT_GE(d.progress[i].received, d.progress[i - 1].received);
            growth += d.progress[i].received > d.progress[i - 1].received;
        }
    }
    EXPECT_EQ(d.progress.front().received, 0u);
    EXPECT_GE(growth, 3u);
    EXPECT_EQ(d.progress.back().received, big.size());
    EXPECT_EQ(d.finished, (DownloadFinished{dest, std::nullopt, 7, true}));
    EXPECT_EQ(second.finished, (DownloadFinished{dest, std::nullopt, 8, true}));
    EXPECT_TRUE(read_file(dest) == big);
    EXPECT_EQ(tree(card.path()), (std::vector<std::string>{"Downloads", "Downloads/game.zip"}));
}

TEST_F(DownloadEndToEnd, ErrorStatusAndCutConnectionFail) {
    for (const std::string path : {"/missing.zip", "/cut/game.zip"}) {
        const std::string dest = card.file("Downloads/game.zip");
        const Download d = run_download(dest, server.url(path), 3);
        EXPECT_EQ(d.finished, (DownloadFinished{dest, "Quá trình tải thất bại hoặc bị gián đoạn", 3, false})) << path;
        EXPECT_EQ(tree(card.path()), std::vector<std::string>{"Downloads"}) << path;
    }
}

// Without a Content-Length the total stays 0, and the file is still saved whole, into a folder
// two levels deep that did not exist.
TEST_F(DownloadEndToEnd, NoLengthIntoAMissingFolder) {
    const std::string dest = card.file("Roms/GBA/small.gba");
    const Download d = run_download(dest, server.url("/nolength/small.gba"), 4);
    EXPECT_EQ(d.finished, (DownloadFinished{dest, std::nullopt, 4, true}));
    ASSERT_FALSE(d.progress.empty());
    for (const auto& p : d.progress) EXPECT_EQ(p.total, 0u);
    EXPECT_EQ(d.progress.back().received, 9u);
    EXPECT_EQ(read_file(dest), "small rom");
    EXPECT_EQ(tree(card.path()), (std::vector<std::string>{"Roms", "Roms/GBA", "Roms/GBA/small.gba"}));
}

// Leaving the program during a download: its curl stops and its partial file goes.
TEST_F(DownloadEndToEnd, LeavingStopsTheDownload) {
    const std::string dest = card.file("Downloads/game.zip");
    Download d;
    std::thread worker([&] { d = run_download(dest, server.url("/slow/game.zip"), 9); });
    const std::string partial = partial_path(dest, 9);
    for (int i = 0; i < 400 && file_size_or_zero(partial) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(file_size_or_zero(partial), 0u) << "the download never started";
    stop_downloads();
    EXPECT_FALSE(fs::exists(partial));
    worker.join();
    EXPECT_EQ(d.finished, (DownloadFinished{dest, "Quá trình tải thất bại hoặc bị gián đoạn", 9, false}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a curl still running would write on
    EXPECT_EQ(tree(card.path()), std::vector<std::string>{"Downloads"});
}

// Partial files a killed run left in the folder go when the next download there starts; files
// that only look similar stay.
TEST_F(DownloadEndToEnd, StalePartialFilesAreRemoved) {
    for (const char* name : {"Roms/old.gba.3.qxpart", "Roms/x.1234567890123.qxpart", "Roms/keep.qxpart",
                             "Roms/.qxpart", "Roms/a.b.qxpart", "Roms/save.sav"}) {
        card.write(name, "left over");
    }
    const std::string dest = card.file("Roms/small.gba");
    EXPECT_EQ(run_download(dest, server.url("/small.gba"), 5).finished, (DownloadFinished{dest, std::nullopt, 5, true}));
    EXPECT_EQ(tree(card.path()), (std::vector<std::string>{"Roms", "Roms/.qxpart", "Roms/a.b.qxpart", "Roms/keep.qxpart",
                                                           "Roms/save.sav", "Roms/small.gba"}));
}

}  // namespace
