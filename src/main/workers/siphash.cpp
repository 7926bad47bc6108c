/*
 * Computes SipHash-1-3 with zero keys: the message is absorbed as little-endian 8-byte words, one
 * compression round each, with the last word padded by the length's low byte, and three
 * finalisation rounds then fold the four state words into 64 bits.
 */
#include "main/workers/siphash.h"

#include <cstddef>

namespace {

// Only called with 13, 16, 17, 21 or 32, so neither shift reaches 64.
constexpr std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
    // Initial words "somepseudorandomlygeneratedbytes" xor the (zero) keys.
    std::uint64_t v0 = 0x736f6d6570736575ull;
    std::uint64_t v1 = 0x646f72616e646f6dull;
    std::uint64_t v2 = 0x6c7967656e657261ull;
    std::uint64_t v3 = 0x7465646279746573ull;

    void round() {
        v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
        v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
        v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
        v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
    }
    // Mixing the word into v3 before the round and into v0 after it is the SipHash message step.
    void absorb(std::uint64_t m) {
        v3 ^= m;
        round();  // one compression round
        v0 ^= m;
    }
};

// Eight bytes as a little-endian word, whatever the machine's order.
std::uint64_t load_le(const unsigned char* p, std::size_t n) {
    std::uint64_t m = 0;
    // Byte i lands at bit 8 * i, so the result does not depend on the machine's byte order; n may
    // be 0, giving 0.
    for (std::size_t i = 0; i < n; ++i) m |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return m;
}

}  // namespace

std::uint64_t siphash13(std::string_view message) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
    const std::size_t len = message.size();
    SipState s;
    std::size_t i = 0;
    for (; i + 8 <= len; i += 8) s.absorb(load_le(bytes + i, 8));
    // The 0 to 7 leftover bytes, topped by the length's low byte: a 10-byte message ends with
    // bytes 8 and 9 plus 10 << 56, and an 8-byte one with only 8 << 56.
    s.absorb(load_le(bytes + i, len - i) | (static_cast<std::uint64_t>(len & 0xff) << 56));
    // Marks the start of finalisation.
    s.v2 ^= 0xff;
    for (int r = 0; r < 3; ++r) s.round();  // three finalisation rounds
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}
