#include "main/memory_policy.h"

#include <malloc.h>

namespace {
constexpr int KEPT_BYTES = 16 << 20;  // the largest answer one curl run may deliver
}

void keep_freed_memory_for_reuse() {
    mallopt(M_MMAP_THRESHOLD, KEPT_BYTES);
    mallopt(M_TRIM_THRESHOLD, KEPT_BYTES);
}

void return_freed_memory() { malloc_trim(0); }
