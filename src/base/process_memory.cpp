/*
 * Reads the first two fields of /proc/<pid>/statm, the address space and the resident set counted
 * in pages, and multiplies each by the system page size to get bytes; a file that cannot be opened
 * or parsed gives zeros.
 */
#include "base/process_memory.h"

#include <unistd.h>

#include <cstdio>

ProcessMemory process_memory(pid_t pid) {
    char name[64];
    std::snprintf(name, sizeof name, "/proc/%d/statm", static_cast<int>(pid));
    std::FILE* statm = std::fopen(name, "r");
    if (statm == nullptr) return {};
    unsigned long long size = 0;
    unsigned long long resident = 0;
    const bool read = std::fscanf(statm, "%llu %llu", &size, &resident) == 2;
    std::fclose(statm);
    const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    return read ? ProcessMemory{size * page, resident * page} : ProcessMemory{};
}
