#pragma once
#include <cstdint>
#include <string_view>

// SipHash-1-3 with both keys zero: a fixed, well-mixed 64-bit name for a byte string, stable
// across runs and builds (cache file names depend on it).
std::uint64_t siphash13(std::string_view message);
