#include "main/screenshot/webp_encoder.h"

#include <algorithm>
#include <array>
#include <queue>
#include <string_view>

// A lossless WebP writer made for screenshots of this interface: no transforms, no colour cache,
// one set of prefix codes, and backward references only to the pixel on the left or the one
// above, which is where the flat fills and repeated rows of a frame find their copies. It reads
// each pixel a few times at most, where a general encoder searches for matches everywhere.

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t MAX_SIDE = 16384;
constexpr std::uint32_t MAX_COPY = 4096;
constexpr std::uint32_t MIN_COPY = 3;
constexpr std::size_t GREEN_CODES = 256 + 24;  // literals, then length prefixes
constexpr std::size_t DISTANCE_CODES = 40;
constexpr int MAX_CODE_LENGTH = 15;
constexpr int MAX_LENGTH_CODE_LENGTH = 7;
// Distance codes of the two neighbours in the format's table of nearby pixels.
constexpr std::uint32_t ABOVE_CODE = 1;
constexpr std::uint32_t LEFT_CODE = 2;
constexpr std::array<std::uint8_t, 19> LENGTH_CODE_ORDER = {17, 18, 0, 1, 2, 3, 4, 5, 16, 6,
                                                            7,  8,  9, 10, 11, 12, 13, 14, 15};

class BitWriter {
public:
    void put(std::uint32_t bits, int count) {
        acc_ |= static_cast<std::uint64_t>(bits) << used_;
        used_ += count;
        while (used_ >= 8) {
            out_.push_back(static_cast<std::uint8_t>(acc_));
            acc_ >>= 8;
            used_ -= 8;
        }
    }
    Bytes finish() {
        if (used_ > 0) out_.push_back(static_cast<std::uint8_t>(acc_));
        return std::move(out_);
    }

private:
    Bytes out_;
    std::uint64_t acc_ = 0;
    int used_ = 0;
};

// A value >= 1 as the format codes lengths and distances: a prefix symbol plus extra bits.
struct PrefixedValue {
    std::uint32_t symbol;
    int extra_count;
    std::uint32_t extra;
};

PrefixedValue prefixed(std::uint32_t value) {
    const std::uint32_t d = value - 1;
    if (d < 4) return {d, 0, 0};
    int high = 31;
    while (((d >> high) & 1) == 0) --high;
    const std::uint32_t second = (d >> (high - 1)) & 1;
    const int extra_count = high - 1;
    return {2 * static_cast<std::uint32_t>(high) + second, extra_count, d & ((1u << extra_count) - 1)};
}

// One step of the pixel stream: a literal pixel, or a copy of `length` pixels from a neighbour.
struct Step {
    std::uint32_t length = 0;  // 0 for a literal
    std::uint32_t distance_code = 0;
};

std::uint32_t run_length(const std::uint32_t* p, std::size_t i, std::size_t n, std::size_t back) {
    const std::size_t limit = std::min<std::size_t>(n - i, MAX_COPY);
    std::size_t k = 0;
    while (k < limit && p[i + k] == p[i + k - back]) ++k;
    return static_cast<std::uint32_t>(k);
}

Step next_step(const std::uint32_t* p, std::size_t i, std::size_t n, std::size_t width) {
    Step step;
    if (i >= width) {
        const std::uint32_t above = run_length(p, i, n, width);
        if (above >= MIN_COPY) step = {above, ABOVE_CODE};
    }
    if (i >= 1 && (step.length < MAX_COPY)) {
        const std::uint32_t left = run_length(p, i, n, 1);
        if (left >= MIN_COPY && left > step.length) step = {left, LEFT_CODE};
    }
    return step;
}

// Calls visit(step, pixel) for the whole image, in order.
template <typename Visit>
void walk(const std::uint32_t* p, std::size_t n, std::size_t width, Visit visit) {
    for (std::size_t i = 0; i < n;) {
        const Step step = next_step(p, i, n, width);
        visit(step, p[i]);
        i += step.length == 0 ? 1 : step.length;
    }
}

// Code lengths of at most `limit` bits for the counts; a lone used symbol gets length 1 (the
// format reads it with no bits at all) and unused symbols 0.
std::vector<std::uint8_t> code_lengths(std::vector<std::uint32_t> counts, int limit) {
    std::vector<std::uint8_t> lengths(counts.size(), 0);
    const auto used = static_cast<std::size_t>(std::count_if(counts.begin(), counts.end(), [](auto c) { return c > 0; }));
    if (used == 1) {
        for (std::size_t s = 0; s < counts.size(); ++s) lengths[s] = counts[s] > 0 ? 1 : 0;
        return lengths;
    }
    if (used == 0) return lengths;
    while (true) {
        // Plain Huffman over the used symbols; flatten the counts until no code is too long.
        struct Node {
            std::uint64_t count;
            int left, right;
        };
        std::vector<Node> nodes;
        using Item = std::pair<std::uint64_t, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
        for (std::size_t s = 0; s < counts.size(); ++s) {
            if (counts[s] == 0) continue;
            nodes.push_back({counts[s], -1, static_cast<int>(s)});
            queue.push({counts[s], static_cast<int>(nodes.size() - 1)});
        }
        while (queue.size() > 1) {
            const Item a = queue.top();
            queue.pop();
            const Item b = queue.top();
            queue.pop();
            nodes.push_back({a.first + b.first, a.second, b.second});
            queue.push({a.first + b.first, static_cast<int>(nodes.size() - 1)});
        }
        int deepest = 0;
        std::vector<std::pair<int, int>> stack = {{queue.top().second, 0}};
        while (!stack.empty()) {
            const auto [index, depth] = stack.back();
            stack.pop_back();
            const Node& node = nodes[static_cast<std::size_t>(index)];
            if (node.left < 0) {
                lengths[static_cast<std::size_t>(node.right)] = static_cast<std::uint8_t>(depth);
                deepest = std::max(deepest, depth);
            } else {
                stack.push_back({node.left, depth + 1});
                stack.push_back({node.right, depth + 1});
            }
        }
        if (deepest <= limit) return lengths;
        for (auto& c : counts) {
            if (c > 0) c = (c >> 1) | 1;
        }
    }
}

// Canonical codes, bit-reversed because the stream is read from the low bit up.
std::vector<std::uint16_t> canonical_codes(const std::vector<std::uint8_t>& lengths) {
    std::array<std::uint16_t, MAX_CODE_LENGTH + 2> next{};
    std::array<std::uint16_t, MAX_CODE_LENGTH + 1> per_length{};
    for (const std::uint8_t l : lengths) {
        if (l > 0) ++per_length[l];
    }
    std::uint16_t code = 0;
    for (int l = 1; l <= MAX_CODE_LENGTH; ++l) {
        code = static_cast<std::uint16_t>((code + per_length[static_cast<std::size_t>(l - 1)]) << 1);
        next[static_cast<std::size_t>(l)] = code;
    }
    std::vector<std::uint16_t> codes(lengths.size(), 0);
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        const int l = lengths[s];
        if (l == 0) continue;
        const std::uint16_t c = next[static_cast<std::size_t>(l)]++;
        std::uint16_t reversed = 0;
        for (int b = 0; b < l; ++b) reversed = static_cast<std::uint16_t>(reversed | (((c >> b) & 1) << (l - 1 - b)));
        codes[s] = reversed;
    }
    return codes;
}

struct PrefixCode {
    std::vector<std::uint8_t> lengths;
    std::vector<std::uint16_t> codes;
    bool silent = false;  // a single symbol: written with no bits

    void put(BitWriter& w, std::uint32_t symbol) const {
        if (!silent) w.put(codes[symbol], lengths[symbol]);
    }
};

PrefixCode make_code(const std::vector<std::uint32_t>& counts, int limit = MAX_CODE_LENGTH) {
    PrefixCode code;
    code.lengths = code_lengths(counts, limit);
    code.codes = canonical_codes(code.lengths);
    code.silent = std::count_if(code.lengths.begin(), code.lengths.end(), [](auto l) { return l > 0; }) <= 1;
    return code;
}

// Writes a prefix code's lengths: a lone (or no) symbol as the format's short form, anything
// else as lengths coded with a code of their own.
void put_code(BitWriter& w, const PrefixCode& code) {
    const auto used = std::count_if(code.lengths.begin(), code.lengths.end(), [](auto l) { return l > 0; });
    if (used <= 1) {
        const auto at = std::find_if(code.lengths.begin(), code.lengths.end(), [](auto l) { return l > 0; });
        const auto symbol = static_cast<std::uint32_t>(at == code.lengths.end() ? 0 : at - code.lengths.begin());
        w.put(1, 1);  // short form
        w.put(0, 1);  // one symbol
        w.put(1, 1);  // written with 8 bits
        w.put(symbol, 8);
        return;
    }
    std::vector<std::uint32_t> length_counts(19, 0);
    for (const std::uint8_t l : code.lengths) ++length_counts[l];
    const PrefixCode length_code = make_code(length_counts, MAX_LENGTH_CODE_LENGTH);
    std::size_t count = 19;
    while (count > 4 && length_code.lengths[LENGTH_CODE_ORDER[count - 1]] == 0) --count;
    w.put(0, 1);  // normal form
    w.put(static_cast<std::uint32_t>(count - 4), 4);
    for (std::size_t i = 0; i < count; ++i) w.put(length_code.lengths[LENGTH_CODE_ORDER[i]], 3);
    w.put(0, 1);  // every symbol of the alphabet has its length written
    for (const std::uint8_t l : code.lengths) length_code.put(w, l);
}

void put_le32(Bytes& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

std::optional<Bytes> encode_webp_lossless(std::span<const std::uint32_t> pixels, std::uint32_t width,
                                          std::uint32_t height) {
    if (width == 0 || height == 0 || width > MAX_SIDE || height > MAX_SIDE ||
        pixels.size() != std::size_t{width} * height) {
        return std::nullopt;
    }
    const std::uint32_t* p = pixels.data();
    const std::size_t n = pixels.size();

    std::vector<std::uint32_t> green(GREEN_CODES, 0), red(256, 0), blue(256, 0), alpha(256, 0),
        distance(DISTANCE_CODES, 0);
    bool has_alpha = false;
    walk(p, n, width, [&](const Step& step, std::uint32_t pixel) {
        if (step.length == 0) {
            ++green[(pixel >> 8) & 0xFF];
            ++red[(pixel >> 16) & 0xFF];
            ++blue[pixel & 0xFF];
            ++alpha[pixel >> 24];
            has_alpha = has_alpha || (pixel >> 24) != 0xFF;
        } else {
            ++green[256 + prefixed(step.length).symbol];
            ++distance[prefixed(step.distance_code).symbol];
        }
    });
    // A copy repeats pixels already counted, so the alpha of a copied pixel was seen before.
    const PrefixCode green_code = make_code(green), red_code = make_code(red), blue_code = make_code(blue),
                     alpha_code = make_code(alpha), distance_code = make_code(distance);

    BitWriter w;
    w.put(0x2F, 8);
    w.put(width - 1, 14);
    w.put(height - 1, 14);
    w.put(has_alpha ? 1 : 0, 1);
    w.put(0, 3);  // version
    w.put(0, 1);  // no transform
    w.put(0, 1);  // no colour cache
    w.put(0, 1);  // one set of prefix codes for the whole image
    for (const PrefixCode* code : {&green_code, &red_code, &blue_code, &alpha_code, &distance_code}) put_code(w, *code);
    walk(p, n, width, [&](const Step& step, std::uint32_t pixel) {
        if (step.length == 0) {
            green_code.put(w, (pixel >> 8) & 0xFF);
            red_code.put(w, (pixel >> 16) & 0xFF);
            blue_code.put(w, pixel & 0xFF);
            alpha_code.put(w, pixel >> 24);
            return;
        }
        const PrefixedValue length = prefixed(step.length);
        green_code.put(w, 256 + length.symbol);
        w.put(length.extra, length.extra_count);
        const PrefixedValue dist = prefixed(step.distance_code);
        distance_code.put(w, dist.symbol);
        w.put(dist.extra, dist.extra_count);
    });
    const Bytes stream = w.finish();

    Bytes out(20, 0);
    std::string_view tags = "RIFF    WEBPVP8L";
    std::copy(tags.begin(), tags.end(), out.begin());
    out.insert(out.end(), stream.begin(), stream.end());
    if (stream.size() % 2 == 1) out.push_back(0);
    put_le32(out, 4, static_cast<std::uint32_t>(out.size() - 8));
    put_le32(out, 16, static_cast<std::uint32_t>(stream.size()));
    return out;
}
