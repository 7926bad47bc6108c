/*
 * Stateless helpers for the installer's view of an entry: a Unix mode from the host and the
 * external attributes, a name turned into a relative path kept inside its target, and code page
 * 437 decoding through a table of code points for the high bytes.
 */
#include <vector>

#include "main/install/zip_archive.h"
#include "base/utf8.h"

namespace {

constexpr std::uint32_t HOST_MSDOS = 0;
constexpr std::uint32_t HOST_UNIX = 3;

// Code points of bytes 0x80..0xFF in code page 437.
constexpr char16_t CP437_HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

}  // namespace

std::optional<std::uint32_t> zip_unix_mode(std::uint32_t version_made_by, std::uint32_t external_attributes) {
    // Zero attributes mean no mode, whatever the host.
    if (external_attributes == 0) return std::nullopt;
    // The host system is the high byte of "version made by".
    const std::uint32_t host = (version_made_by >> 8) & 0xFF;
    if (host == HOST_UNIX) return external_attributes >> 16;
    if (host != HOST_MSDOS) return std::nullopt;
    // MS-DOS attributes: bit 0x10 picks 040775, otherwise 0100664; bit 0x01 then keeps only the
    // read and execute bits, so 0100664 becomes 0444.
    std::uint32_t mode = (external_attributes & 0x10) ? 040775 : 0100664;
    if (external_attributes & 0x01) mode &= 0555;
    return mode;
}

std::optional<std::string> safe_entry_path(std::string_view name) {
    // Paths holding a NUL or starting with a slash are refused before they are split.
    if (name.find('\0') != std::string_view::npos || name.starts_with('/')) return std::nullopt;
    std::vector<std::string_view> steps;
    while (!name.empty()) {
        const std::size_t slash = name.find('/');
        const std::string_view step = name.substr(0, slash);
        name = slash == std::string_view::npos ? std::string_view() : name.substr(slash + 1);
        // Empty and "." steps vanish, so "a//./b" gives "a/b". A ".." removes the last step, so
        // "a/b/../c" gives "a/c", and "a/../../b" is refused.
        if (step.empty() || step == ".") continue;
        if (step != "..") {
            steps.push_back(step);
        } else if (steps.empty()) {
            return std::nullopt;
        } else {
            steps.pop_back();
        }
    }
    std::string path;
    for (std::string_view step : steps) {
        if (!path.empty()) path += '/';
        path += step;
    }
    // Steps that cancel out, as in "./" or "a/..", give the empty path.
    return path;
}

std::string cp437_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            // A high byte indexes the table at byte minus 0x80, so 0x80 is entry 0.
            append_utf8(out, CP437_HIGH[byte - 0x80]);
        }
    }
    return out;
}
