// The FAT card of the install tests is bounded in time: a user-space file system that stops
// answering fails the running test once the card's time is up, and the call waiting on it returns.
#include "support/fat_card.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>

#include "support/fake_curl.h"

namespace {

using namespace std::chrono_literals;

TEST(FatCard, FileSystemThatStopsAnsweringFailsTheTestInTime) {
    TempDir root;
    std::filesystem::create_directories(root.file("card"));
    std::optional<FatCard> card;
    card.emplace(root.file("card"), root.file("card.img"), 2s);
    if (!card->mounted) GTEST_SKIP() << "no FAT file system can be mounted here: " << card->why_not;
    if (card->fusefat < 0) GTEST_SKIP() << "the kernel's vfat serves the card: no process of it can stop answering";
    const pid_t fusefat = card->fusefat;
    ASSERT_EQ(kill(fusefat, SIGSTOP), 0);

    const auto start = std::chrono::steady_clock::now();
    const std::string path = root.file("card/never-looked-up");
    auto call = std::async(std::launch::async, [&] {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? 0 : errno;
    });
    const auto end_of_test = [&] {
        // Should the card not end the call itself, the test does, late, rather than hang.
        if (call.wait_for(30s) != std::future_status::ready) kill(fusefat, SIGKILL);
        card.reset();
    };
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(end_of_test(), "was still in use 2 s after it was mounted");
    EXPECT_NE(call.get(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

}  // namespace
