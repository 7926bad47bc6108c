#pragma once
// The yardstick every drawing figure is also given against: one plain memset of the whole back
// buffer, timed in the same run, since the machine is shared and its speed varies from run to run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

// Nanoseconds per memset of the buffer's bytes, averaged over a few hundred rounds.
inline double memset_nanoseconds(std::vector<std::uint32_t>& pixels) {
    constexpr int rounds = 200;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        std::memset(pixels.data(), 0x10 + (i & 1), pixels.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / rounds;
}

// Nanoseconds of one memcpy of `bytes`, averaged.
inline double memcpy_ns(std::size_t bytes) {
    std::vector<char> a(bytes), b(bytes, 1);
    constexpr int rounds = 50;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        std::memcpy(a.data(), b.data(), bytes);
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / rounds;
}

// Adds memset_us and x_memset (the measured time per iteration over one memset) to the report.
inline void report_against_memset(benchmark::State& state, double per_iteration_ns, double memset_ns) {
    state.counters["memset_us"] = memset_ns / 1000.0;
    state.counters["x_memset"] = per_iteration_ns / memset_ns;
}

// Wall time per iteration of a loop that ran since `start`.
inline double per_iteration_ns(const benchmark::State& state, std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
           static_cast<double>(state.iterations());
}
