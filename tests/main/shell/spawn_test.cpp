// A worker thread that cannot be started stops the program with its message.
#include "main/shell/spawn.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>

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

}  // namespace
