// A worker thread that cannot be started stops the program with its message.
#include "main/shell/spawn.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "support/build_kind.h"

namespace {

// Caps the address space just above what is mapped now, so no new thread stack fits.
void leave_no_room_for_a_stack() {
    unsigned long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    const rlim_t now = static_cast<rlim_t>(pages) * 4096;
    rlimit limit{now + (256u << 10), now + (256u << 10)};
    setrlimit(RLIMIT_AS, &limit);
}

TEST(SpawnDeathTest, ThreadThatCannotStartStopsTheProgram) {
    if (SANITIZED_BUILD) GTEST_SKIP() << "sanitizers reserve the address space themselves";
    if (under_emulator()) GTEST_SKIP() << "the emulator does not pass address-space limits on";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            leave_no_room_for_a_stack();
            spawn_detached([] {});
        },
        "failed to spawn thread: .* \\(os error [0-9]+\\)");
}

// Workers run on small stacks, so that many of them still fit a 32-bit address space.
TEST(Spawn, WorkersGetSmallStacks) {
    std::atomic<std::size_t> stack{0};
    spawn_detached([&stack] {
        pthread_attr_t attr;
        std::size_t size = 0;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstacksize(&attr, &size);
            pthread_attr_destroy(&attr);
        }
        stack = size;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (stack == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(stack.load(), WORKER_STACK_BYTES);
    EXPECT_LE(stack.load(), SANITIZED_BUILD ? std::size_t{1} << 20 : std::size_t{256} << 10);
}

// A slot is taken while its thread runs and given back when it ends; with all taken nothing starts.
TEST(Spawn, SlotsBoundTheThreadsOfOneKind) {
    static ThreadSlots slots{2};
    std::atomic<bool> release{false};
    std::atomic<int> started{0};
    auto body = [&] {
        ++started;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    EXPECT_TRUE(spawn_in_slot(slots, body));
    EXPECT_TRUE(spawn_in_slot(slots, body));
    EXPECT_FALSE(spawn_in_slot(slots, body));
    EXPECT_EQ(slots.running.load(), 2u);
    release = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (slots.running != 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(slots.running.load(), 0u);
    EXPECT_EQ(started.load(), 2);
    EXPECT_TRUE(spawn_in_slot(slots, [] {}));
}

}  // namespace
