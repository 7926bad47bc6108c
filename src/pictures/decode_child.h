#pragma once
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "pictures/decode_host.h"
#include "base/process_memory.h"
#include "pictures/image_cache.h"

// The decoding child of the host: bounds itself, loads the picture and writes its answer.
[[noreturn]] void run_decode_child(const DecodeRequest& request, int answer_fd, pid_t host);


// What a decoding child's address space comes to before it decodes, where it cannot be read:
// twice what it measures (a fork of the host: the program's file, its libraries, the host's heap
// and stack; 8 MB here).
inline constexpr std::uint64_t DECODE_CHILD_START_ADDRESS_SPACE = 16u << 20;

// The most bytes an answer to `request` can take: its pixels at their largest, or a reason.
std::size_t decode_answer_limit(const DecodeRequest& request);

// A child's answer read to its end; none when it is not a whole answer to `request`.
// `unconfined`: 0, or the error number that kept the child from entering its sandbox.
std::optional<PictureLoad> read_decode_answer(const std::string& answer, const DecodeRequest& request,
                                             int& unconfined);
