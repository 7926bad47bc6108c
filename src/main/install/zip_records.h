#pragma once
// The records of the zip format and the reader's state, shared by the files of the reader.
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/install/zip_archive.h"

namespace zip_format {

constexpr std::uint32_t LOCAL_HEADER = 0x04034b50;
constexpr std::uint32_t CENTRAL_HEADER = 0x02014b50;
constexpr std::uint32_t END_RECORD = 0x06054b50;
constexpr std::uint32_t ZIP64_END_RECORD = 0x06064b50;
constexpr std::uint32_t ZIP64_LOCATOR = 0x07064b50;
constexpr std::size_t END_RECORD_SIZE = 22;
constexpr std::size_t ZIP64_LOCATOR_SIZE = 20;
constexpr std::size_t ZIP64_END_RECORD_SIZE = 56;
constexpr std::size_t CENTRAL_HEADER_SIZE = 46;
constexpr std::size_t LOCAL_HEADER_SIZE = 30;
constexpr std::size_t MAX_COMMENT = 0xFFFF;
constexpr std::uint16_t ZIP64_EXTRA = 0x0001;
constexpr std::uint32_t FULL32 = 0xFFFFFFFF;
constexpr std::uint32_t FLAG_ENCRYPTED = 0x0001;
constexpr std::uint32_t FLAG_UTF8 = 0x0800;
constexpr std::uint16_t METHOD_STORED = 0;
constexpr std::uint16_t METHOD_DEFLATE = 8;
constexpr std::size_t INPUT_CHUNK = 65536;

inline std::string invalid(const char* what) { return std::string("invalid Zip archive: ") + what; }
inline std::string unsupported(const char* what) { return std::string("unsupported Zip archive: ") + what; }

// Little-endian fields of a record held in memory; reading past its end yields 0 and marks it.
struct Fields {
    std::string_view bytes;
    std::size_t at = 0;
    bool short_read = false;

    // A field of 1 to 8 bytes.
    std::uint64_t take(std::size_t width) {
        if (bytes.size() - std::min(at, bytes.size()) < width) {
            short_read = true;
            at = bytes.size();
            return 0;
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) value |= std::uint64_t(std::uint8_t(bytes[at + i])) << (8 * i);
        at += width;
        return value;
    }
    std::string_view take_bytes(std::size_t n) {
        if (bytes.size() - std::min(at, bytes.size()) < n) {
            short_read = true;
            at = bytes.size();
            return {};
        }
        at += n;
        return bytes.substr(at - n, n);
    }
};

struct CentralEntry {
    std::string stored_name;
    std::uint32_t made_by = 0;
    std::uint32_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint32_t external = 0;
    std::uint64_t compressed = 0;
    std::uint64_t uncompressed = 0;
    std::uint64_t local_offset = 0;
};

// Where the directory is and how many entries it lists.
struct Directory {
    std::uint64_t count = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
};

}  // namespace zip_format

struct ZipArchive::State {
    int fd = -1;
    std::uint64_t file_size = 0;
    std::vector<zip_format::CentralEntry> entries;

    // The entry whose data `read` gives.
    const zip_format::CentralEntry* current = nullptr;
    std::uint64_t data_at = 0;        // next compressed byte to read
    std::uint64_t compressed_left = 0;
    std::uint64_t produced = 0;
    std::uint32_t crc = 0;
    bool finished = false;
    bool inflating = false;
    z_stream stream{};
    std::string input;

    ~State() {
        end_inflate();
        if (fd >= 0) close(fd);
    }
    void end_inflate() {
        if (inflating) inflateEnd(&stream);
        inflating = false;
    }

    // Exactly n bytes at the offset, or the error text.
    Result<std::string> read_at(std::uint64_t offset, std::size_t n) const;

    Result<zip_format::Directory> find_directory() const;
    std::optional<std::string> read_directory(const zip_format::Directory& directory);
    Result<std::size_t> read_stored(char* buffer, std::size_t capacity);
    Result<std::size_t> read_deflated(char* buffer, std::size_t capacity);
    Result<std::size_t> finish();
};
