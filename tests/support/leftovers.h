#pragma once
// What a test leaves running when it ends. The tests of a module share one process: a thread or
// a process one test leaves behind would be found, counted or waited for by the next, or hold a
// slot, a claim or a turn that the next one needs.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

// What runs beside the test program at one moment: its threads, and the processes descended from
// it (ended but not yet collected included) with their names, the picture decoders' host aside:
// it lives as long as the program once a picture was decoded. Its decoding children count.
struct RunningNow {
    std::set<pid_t> threads;
    std::map<pid_t, std::string> processes;
};
RunningNow running_now();

// Waits, at most `limit`, until every thread and process that runs now but did not in `before`
// has ended; says what still runs then ("" when all ended).
std::string wait_for_all_started_since(const RunningNow& before, std::chrono::milliseconds limit);

// How long a test's threads and processes may take to end once called off: generous, since a
// loaded machine, a sanitizer or an emulator slows every step.
std::chrono::milliseconds ending_allowance();

// The children of `parent` that still run and that the running test started: those it did not
// find when it began.
std::vector<pid_t> children_started_by_this_test(pid_t parent);

// Fails every test (and every suite, for what its set-up started) that leaves a thread or a
// process running once the allowance has passed, so that the next one starts clean.
void check_that_tests_end_clean();
