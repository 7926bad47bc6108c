#pragma once
// Writes zip archives byte by byte, so tests can make the odd ones real tools refuse to write:
// wrong checksums, encrypted flags, NUL names, MS-DOS attributes, huge declared sizes, ZIP64.
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "web_engine/gzip_bytes.h"

struct ZipItem {
    std::string name = {};
    std::string data = {};
    bool deflate = false;
    std::uint16_t host = 3;            // "version made by" system: 3 Unix, 0 MS-DOS
    std::uint32_t external = 0;        // external attributes (a Unix mode goes in the upper half)
    std::uint16_t flags = 0;           // 1 encrypted, 0x800 UTF-8 name
    std::uint16_t method = 0;          // set from `deflate` unless given
    std::optional<std::uint32_t> crc = {};  // a wrong checksum
    std::optional<std::uint64_t> declared_size = {};
};

inline ZipItem unix_file(std::string name, std::string data, std::uint32_t mode, bool deflate = false) {
    return ZipItem{.name = std::move(name), .data = std::move(data), .deflate = deflate, .external = mode << 16};
}

namespace zip_builder_detail {

inline void put(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace zip_builder_detail

// The archive; `zip64` writes every size and offset in ZIP64 records. `comment` pads the end.
inline std::string build_zip(const std::vector<ZipItem>& items, bool zip64 = false, const std::string& comment = "") {
    using zip_builder_detail::put;
    const std::uint32_t FULL = 0xFFFFFFFF;
    std::string out, directory;
    for (const ZipItem& item : items) {
        const std::string body = item.deflate ? deflate_bytes(item.data, -MAX_WBITS) : item.data;
        const std::uint16_t method = item.method ? item.method : (item.deflate ? 8 : 0);
        const std::uint32_t crc = item.crc.value_or(
            static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(item.data.data()), item.data.size())));
        const std::uint64_t size = item.declared_size.value_or(item.data.size());
        const std::uint64_t offset = out.size();
        const std::uint16_t needed = zip64 ? 45 : 20;

        // From "version needed" to the name length, both headers hold the same fields.
        const auto shared_fields = [&](std::string& to) {
            put(to, needed, 2);
            put(to, item.flags, 2);
            put(to, method, 2);
            put(to, 0, 4);  // time and date
            put(to, crc, 4);
            put(to, zip64 ? FULL : body.size(), 4);
            put(to, zip64 ? FULL : size, 4);
            put(to, item.name.size(), 2);
        };
        put(out, 0x04034b50, 4);
        shared_fields(out);
        put(out, zip64 ? 20 : 0, 2);
        out += item.name;
        if (zip64) {
            put(out, 0x0001, 2);
            put(out, 16, 2);
            put(out, size, 8);
            put(out, body.size(), 8);
        }
        out += body;

        put(directory, 0x02014b50, 4);
        put(directory, (item.host << 8) | needed, 2);
        shared_fields(directory);
        put(directory, zip64 ? 28 : 0, 2);
        put(directory, 0, 2);  // comment
        put(directory, 0, 2);  // disk
        put(directory, 0, 2);  // internal attributes
        put(directory, item.external, 4);
        put(directory, zip64 ? FULL : offset, 4);
        directory += item.name;
        if (zip64) {
            put(directory, 0x0001, 2);
            put(directory, 24, 2);
            put(directory, size, 8);
            put(directory, body.size(), 8);
            put(directory, offset, 8);
        }
    }
    const std::uint64_t directory_offset = out.size();
    out += directory;
    const bool many = items.size() >= 0xFFFF;
    if (zip64 || many) {
        const std::uint64_t record = out.size();
        put(out, 0x06064b50, 4);
        put(out, 44, 8);
        put(out, 45, 2);
        put(out, 45, 2);
        put(out, 0, 4);
        put(out, 0, 4);
        put(out, items.size(), 8);
        put(out, items.size(), 8);
        put(out, directory.size(), 8);
        put(out, directory_offset, 8);
        put(out, 0x07064b50, 4);
        put(out, 0, 4);
        put(out, record, 8);
        put(out, 1, 4);
    }
    put(out, 0x06054b50, 4);
    put(out, 0, 2);
    put(out, 0, 2);
    put(out, (zip64 || many) ? 0xFFFF : items.size(), 2);
    put(out, (zip64 || many) ? 0xFFFF : items.size(), 2);
    put(out, (zip64 || many) ? FULL : directory.size(), 4);
    put(out, (zip64 || many) ? FULL : directory_offset, 4);
    put(out, comment.size(), 2);
    out += comment;
    return out;
}
