#pragma once
#include <optional>
#include <string>

// Runs the running test again in a process where link() and linkat() fail with EPERM, as on the
// FAT and exFAT cards of the consoles (the no-hard-links program of tests/support). Inside that
// run: none, and the test goes on there. Outside: "" when that run passed, a text beginning with
// "skipped" when it skipped or this machine cannot refuse the calls, else that run's output.
std::optional<std::string> run_without_hard_links();

// Runs the rest of the test on a card without hard links: outside, reports that run's outcome
// and returns from the test.
#define ON_A_CARD_WITHOUT_HARD_LINKS()                                  \
    if (const auto outcome = run_without_hard_links()) {               \
        if (outcome->starts_with("skipped")) GTEST_SKIP() << *outcome; \
        EXPECT_EQ(*outcome, "");                                       \
        return;                                                        \
    }
