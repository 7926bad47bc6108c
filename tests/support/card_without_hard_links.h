#pragma once
#include <optional>
#include <string>

// Runs the running test again in a process where link() and linkat() fail with EPERM, as on the
// FAT and exFAT cards of the consoles (the no-hard-links program of tests/support). Inside that
// run: none, and the test goes on there. Outside: "" when that run passed, a text beginning with
// "skipped" when it skipped or this machine cannot refuse the calls, else that run's output.
std::optional<std::string> run_without_hard_links();
