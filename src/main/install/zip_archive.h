#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

// One entry of the central directory, as the installer needs it.
struct ZipEntry {
    std::string name;                   // UTF-8 (converted from code page 437 unless flagged UTF-8)
    std::optional<std::uint32_t> mode;  // Unix mode, when the entry carries one
    bool is_folder = false;             // its stored name ends with '/'
};

// A zip archive read from a file: stored and deflated entries, ZIP64 records included. (The
// minizip of the 64-bit targets skips the ZIP64 sizes of entries, so archives written with them
// would fail; this reader needs nothing but zlib.)
class ZipArchive {
public:
    static Result<ZipArchive> open(const std::string& path);
    ZipArchive(ZipArchive&&) noexcept;
    ZipArchive& operator=(ZipArchive&&) noexcept;
    ~ZipArchive();

    std::size_t size() const;
    // Entry i (central-directory order) with its local header read and its data ready for
    // `read`; refuses encrypted entries and methods other than stored and deflate.
    Result<ZipEntry> entry(std::size_t index);
    // The next bytes of the current entry's data; 0 at its end, once its size and CRC-32 have
    // been checked.
    Result<std::size_t> read(char* buffer, std::size_t capacity);

    struct State;

private:
    explicit ZipArchive(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// The entry's Unix mode: the upper half of the external attributes for entries made on Unix,
// a mode made from the attribute bits for MS-DOS ones, none otherwise or when they are 0.
std::optional<std::uint32_t> zip_unix_mode(std::uint32_t version_made_by, std::uint32_t external_attributes);

// The entry name as a path relative to the folder it unpacks into, "." steps dropped and ".."
// steps taken; none when it holds a NUL, is absolute, or would climb above that folder. An
// empty result names the folder itself.
std::optional<std::string> safe_entry_path(std::string_view name);

// Code page 437 bytes as UTF-8.
std::string cp437_to_utf8(std::string_view bytes);
