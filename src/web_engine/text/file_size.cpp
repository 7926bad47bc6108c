/*
 * Formats a byte count for display in binary units: counts below 1024 as whole bytes, larger ones
 * scaled with one or two decimals.
 */
#include <cstdio>

#include "web_engine/text/text_utils.h"

std::string format_file_size(std::uint64_t bytes) {
    constexpr std::uint64_t KIB = 1ULL << 10, MIB = 1ULL << 20, GIB = 1ULL << 30;
    if (bytes < KIB) return std::to_string(bytes) + " B";
    char text[64];
    const auto value = static_cast<double>(bytes);
    if (bytes < MIB) {
        std::snprintf(text, sizeof text, "%.1f KB", value / static_cast<double>(KIB));
    } else if (bytes < GIB) {
        std::snprintf(text, sizeof text, "%.1f MB", value / static_cast<double>(MIB));
    } else {
        // Example: 1610612736 bytes gives 1.50 GB.
        std::snprintf(text, sizeof text, "%.2f GB", value / static_cast<double>(GIB));
    }
    return text;
}
