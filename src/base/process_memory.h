#pragma once
#include <sys/types.h>

#include <cstdint>

// What a process holds, in bytes: its address space and what of it is resident. Zeros when it
// cannot be read (the process has ended, or there is no /proc).
struct ProcessMemory {
    std::uint64_t address_space = 0;
    std::uint64_t resident = 0;
};
ProcessMemory process_memory(pid_t pid);
