#pragma once
#include <cstddef>
#include <cstdint>
#include <random>

// The caches hash their keys with a seed drawn once per run, so their iteration order (and so
// which picture the full image cache drops) is not the same from run to run; nothing may rely on it.
inline std::uint64_t run_hash_seed() {
    static const std::uint64_t seed = [] {
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }();
    return seed;
}

// A 64-bit value mixed with the run's seed (splitmix64 finaliser).
inline std::size_t seeded_hash(std::uint64_t value) {
    std::uint64_t z = value ^ run_hash_seed();
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::size_t>(z ^ (z >> 31));
}
