#pragma once
#include <string>
#include <vector>

// Starts the running test again in a new process: `prefix` (a program that prepares the process,
// such as "unshare -rm", then starts what follows it) before this test program (through the
// emulator in cross builds), filtered to the running test, with `extra_env` added to the
// environment, a temporary folder of its own (TMPDIR, removed when it has ended) and its output
// written to `output` ("/dev/null" to drop it). Returns its exit status (-1 when it could not be
// started).
int run_this_test_again(const std::vector<std::string>& prefix, const std::vector<std::string>& extra_env,
                        const std::string& output);

// "Suite.Name" of the running test.
std::string current_test();
