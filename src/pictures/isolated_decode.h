#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "pictures/image_cache.h"

// The bounds of one decode. A real picture needs a fraction of each on a handheld; a file that
// needs more is given up.
struct DecodeLimits {
    std::uint64_t memory_bytes = DECODE_CHILD_MEMORY;
    unsigned cpu_seconds = 6;
    std::chrono::milliseconds wall{9000};  // from the child's start, however busy the processor is
};

// The bounds the program decodes with (wider where a sanitizer slows every step and grows every
// allocation).
DecodeLimits program_decode_limits();

// Loads the picture at `path` as load_picture does, in a child process (see decode_host.h)
// held to `limits`: one that passes a bound, crashes, or is no longer wanted (the work on this
// thread was called off, see work_stop.h) is ended at once and reaped, and the picture is
// refused with the reason, or reported stopped. One picture decodes at a time, so the children
// never hold more than one decode's memory together; a call waits its turn, and gives it up when
// its work is called off.
PictureLoad load_picture_isolated(const std::string& path, int max_width, std::optional<PictureSize> shown,
                                  const DecodeLimits& limits = program_decode_limits());
