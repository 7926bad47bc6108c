#pragma once
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pictures/picture_decode.h"
#include "base/result.h"

// Pictures are decoded in child processes, each bounded in memory and processor time, so that no
// file, whatever its bytes say, can take the program's memory or stall its frames. The children
// are forked by a small host process that the program forks at start-up, while it is still small
// and has one thread: a child forked from the program as it runs would start with a copy of
// everything the program holds by then. The host ends when the program does (its end of the
// host's socket closes), and its children with it.

// One decode: a picture file, the width of the column it is fitted to (or the size it was shown
// at before), and the bounds of the child that decodes it.
struct DecodeRequest {
    std::string path;
    int max_width = 0;
    std::optional<PictureSize> shown;
    std::uint64_t memory_bytes = 0;  // what the child may take beyond what it starts with
    unsigned cpu_seconds = 0;        // its processor time
};

// Starts the host, unless it runs, as a fork of the program: called at start-up, while the
// program is small and has one thread. A host that has gone is started again when the next
// picture needs it, as a fresh start of the program's own file (see serve_if_decode_host), so it
// never copies what the program holds by then: its memory, its threads' stacks, its files, its
// mapping of the screen.
void start_decode_host();

// A process started as a host by start_decode_host serves as one and never returns from here;
// for any other process (any other arguments) this returns at once.
void serve_if_decode_host(const std::vector<std::string>& args);

// Leaving the program: the host and its children are ended, and no host starts again.
void stop_decode_host();

// A mapping no decoding process may hold (the screen): where a host has to be forked from the
// running program (its file cannot be started again, as under an emulator), the fork lets go of
// it first.
void keep_mapping_from_decoders(void* address, std::size_t bytes);

// A decoding child: its process id and the read end of the pipe its answer comes through.
struct DecodeChild {
    pid_t pid = -1;
    int answer_fd = -1;
};

// Has the host fork a child that decodes `request` and writes its answer into a new pipe.
Result<DecodeChild> fork_decode_child(const DecodeRequest& request);

// Waits for a child to end (it was killed, or its answer was read to its end) and returns its
// wait status; none when the host is gone. The host reaps a child only when asked, so its
// process id cannot name another process before then.
std::optional<int> reap_decode_child(pid_t pid);

// The host's process id while it runs, else -1.
pid_t decode_host_pid();
