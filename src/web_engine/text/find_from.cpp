#include <algorithm>
#include <cstdint>
#include <cstring>

#include "web_engine/text/html_search.h"

// Every reader searches whole pages for short fixed needles many times over, so this search has
// to run at close to memory speed.

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "lane numbers below read words as little-endian");

// Sixteen bytes; the compiler maps it to the target's SIMD registers, or to plain words.
using Bytes = unsigned char __attribute__((vector_size(16)));

Bytes load(const char* p) {
    Bytes bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    return bytes;
}

std::size_t position(std::string_view hay, const void* hit) {
    return hit == nullptr ? NOT_FOUND : static_cast<std::size_t>(static_cast<const char*>(hit) - hay.data());
}

// memmem is linear-time whatever the text. It runs over windows that double in size, so that a
// match close to `from` costs little however long the rest of the text is (the address
// sanitizer checks the whole range it is given).
std::size_t find_by_memmem(std::string_view hay, std::string_view needle, std::size_t from) {
    std::size_t window = 4096;
    for (std::size_t start = from; start < hay.size(); start += window, window *= 2) {
        const std::size_t end = std::min(hay.size(), start + window + needle.size() - 1);
        const void* hit = memmem(hay.data() + start, end - start, needle.data(), needle.size());
        if (hit != nullptr) return position(hay, hit);
        if (end == hay.size()) break;
    }
    return NOT_FOUND;
}

bool is_zero(const Bytes& bytes) {
    std::uint64_t words[2];
    std::memcpy(words, &bytes, sizeof words);
    return (words[0] | words[1]) == 0;
}

// Candidates of a search are places that hold the needle's first two bytes and where the
// needle's last byte stands where the needle would end; only they are compared. Text that makes many
// more candidates than matches (a long run of one letter) goes on with memmem, so the time stays
// linear.
struct CandidateSearch {
    CandidateSearch(std::string_view hay_, std::string_view needle_)
        : hay(hay_), needle(needle_), data(hay_.data()), last_offset(needle_.size() - 1),
          first(Bytes{} + static_cast<unsigned char>(needle_[0])),
          second(Bytes{} + static_cast<unsigned char>(needle_[1])),
          last(Bytes{} + static_cast<unsigned char>(needle_.back())) {}

    std::string_view hay;
    std::string_view needle;
    const char* data;
    std::size_t last_offset;
    // The second byte is tested too: page text is full of common first-and-last pairs.
    Bytes first;
    Bytes second;
    Bytes last;
    std::size_t allowance = 64;  // failed comparisons allowed beyond one per block
    std::size_t result = NOT_FOUND;

    Bytes candidates(std::size_t at) const {
        const char* const p = data + at;
        return reinterpret_cast<Bytes>((load(p) == first) & (load(p + 1) == second) & (load(p + last_offset) == last));
    }

    // Compares the candidates of the block at `base`; true when the search is decided.
    bool decided(const Bytes& block, std::size_t base) {
        ++allowance;
        std::uint64_t lanes[2];
        std::memcpy(lanes, &block, sizeof lanes);
        for (std::size_t half = 0; half < 2; ++half) {
            for (std::uint64_t bits = lanes[half] & 0x8080808080808080ULL; bits != 0; bits &= bits - 1) {
                const std::size_t at = base + half * 8 + static_cast<std::size_t>(__builtin_ctzll(bits)) / 8;
                if (std::memcmp(data + at + 1, needle.data() + 1, last_offset - 1) == 0) {
                    result = at;
                    return true;
                }
                if (allowance-- == 0) {
                    result = find_by_memmem(hay, needle, at + 1);
                    return true;
                }
            }
        }
        return false;
    }
};

}  // namespace

std::size_t find_from(std::string_view hay, std::string_view needle, std::size_t from) {
    if (from > hay.size()) return NOT_FOUND;
    if (needle.empty()) return from;
    if (needle.size() == 1) return position(hay, std::memchr(hay.data() + from, needle[0], hay.size() - from));
    // Four blocks of sixteen places at a time while there is room, then one block at a time.
    CandidateSearch search{hay, needle};
    const std::size_t span = needle.size() - 1 + sizeof(Bytes);  // bytes read for one block
    std::size_t i = from;
    for (; hay.size() - i >= span + 3 * sizeof(Bytes); i += 4 * sizeof(Bytes)) {
        const Bytes a = search.candidates(i);
        const Bytes b = search.candidates(i + 16);
        const Bytes c = search.candidates(i + 32);
        const Bytes d = search.candidates(i + 48);
        if (is_zero(a | b | c | d)) {
            search.allowance += 4;
            continue;
        }
        if (search.decided(a, i) || search.decided(b, i + 16) || search.decided(c, i + 32) ||
            search.decided(d, i + 48)) {
            return search.result;
        }
    }
    for (; hay.size() - i >= span; i += sizeof(Bytes)) {
        if (search.decided(search.candidates(i), i)) return search.result;
    }
    return find_by_memmem(hay, needle, i);
}
