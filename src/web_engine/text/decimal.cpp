/*
 * Parses a whole text as an unsigned 64-bit decimal; stray bytes or overflow give none.
 */
#include <charconv>

#include "web_engine/text/text_utils.h"

std::optional<std::uint64_t> parse_decimal_u64(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    // A second '+' or empty text fails here.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}
