/*
 * Finds the central directory from the end of the file and parses its headers into CentralEntry
 * records. Both steps go through read_at, which reads exact byte counts at absolute offsets and
 * checks them against file_size. find_directory scans backwards for the end record and follows a
 * ZIP64 locator if one sits just before it. read_directory walks `count` headers and fills in
 * fields that a ZIP64 extra block extends. Multi-disk archives are refused in both record forms.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "main/install/zip_records.h"

using namespace zip_format;

Result<std::string> ZipArchive::State::read_at(std::uint64_t offset, std::size_t n) const {
    // Comparing the offset first means the subtraction cannot wrap. pread leaves the file position
    // alone, so reads need no seek; EINTR is retried, and a read of 0 means the file ended early.
    if (offset > file_size || file_size - offset < n) return Result<std::string>::fail(invalid("unexpected end of file"));
    std::string out(n, '\0');
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = pread(fd, out.data() + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Result<std::string>::fail(os_error_text(errno));
        if (got == 0) return Result<std::string>::fail(invalid("unexpected end of file"));
        done += static_cast<std::size_t>(got);
    }
    return Result<std::string>::ok(std::move(out));
}

namespace {

// The sizes and offset that a ZIP64 extra field holds for the entry's fields set to all ones.
bool apply_zip64_extra(std::string_view extra, CentralEntry& entry) {
    Fields f{extra};
    // Each block is a 2-byte id, a 2-byte size and its data; a size running past the extra field
    // fails the entry.
    while (f.at + 4 <= extra.size()) {
        const auto id = f.take(2);
        const auto size = f.take(2);
        Fields data{f.take_bytes(size)};
        if (f.short_read) return false;
        if (id != ZIP64_EXTRA) continue;
        // The ZIP64 block holds values only for fields set to all ones, in this order. Example: if
        // only the offset is all ones, the block's first 8 bytes are the offset.
        if (entry.uncompressed == FULL32) entry.uncompressed = data.take(8);
        if (entry.compressed == FULL32) entry.compressed = data.take(8);
        if (entry.local_offset == FULL32) entry.local_offset = data.take(8);
        return !data.short_read;
    }
    // Without a ZIP64 block, the entry is usable only if no field is all ones.
    return entry.uncompressed != FULL32 && entry.compressed != FULL32 && entry.local_offset != FULL32;
}

}  // namespace

Result<Directory> ZipArchive::State::find_directory() const {
    using R = Result<Directory>;
    if (file_size < END_RECORD_SIZE) return R::fail(invalid("no end of central directory record"));
    // Room for the end record plus the longest possible comment, or the whole file if it is
    // smaller.
    const std::size_t tail_size = static_cast<std::size_t>(std::min<std::uint64_t>(file_size, END_RECORD_SIZE + MAX_COMMENT));
    const std::uint64_t tail_at = file_size - tail_size;
    auto tail = read_at(tail_at, tail_size);
    if (!tail) return R::fail(tail.error);
    // The last signature that leaves room for its record.
    for (std::size_t pos = tail_size - END_RECORD_SIZE + 1; pos-- > 0;) {
        Fields f{*tail, pos};
        if (f.take(4) != END_RECORD) continue;
        const auto disk = f.take(2), directory_disk = f.take(2);
        f.take(2);
        // Braced initialisation evaluates left to right, so the fields are read in record order:
        // total entries, directory size, directory offset.
        Directory d{f.take(2), f.take(4), f.take(4)};
        if (disk != 0 || directory_disk != 0) return R::fail(unsupported("support for multi-disk files is not implemented"));
        const std::uint64_t record_at = tail_at + pos;
        // With no room for a locator before the end record, the 32-bit values stand.
        if (record_at < ZIP64_LOCATOR_SIZE) return R::ok(d);
        auto locator = read_at(record_at - ZIP64_LOCATOR_SIZE, ZIP64_LOCATOR_SIZE);
        if (!locator) return R::fail(locator.error);
        Fields l{*locator};
        if (l.take(4) != ZIP64_LOCATOR) return R::ok(d);
        l.take(4);
        const std::uint64_t zip64_at = l.take(8);
        auto record = read_at(zip64_at, ZIP64_END_RECORD_SIZE);
        if (!record) return R::fail(record.error);
        Fields z{*record};
        if (z.take(4) != ZIP64_END_RECORD) return R::fail(invalid("invalid ZIP64 end of central directory record"));
        z.take_bytes(8 + 2 + 2);  // record size, versions
        // The disk number and the directory's disk must both be 0; `||` stops at the first
        // non-zero one.
        if (z.take(4) != 0 || z.take(4) != 0) return R::fail(unsupported("support for multi-disk files is not implemented"));
        // The count of entries on this disk is skipped; the total, size and offset follow.
        z.take(8);
        return R::ok(Directory{z.take(8), z.take(8), z.take(8)});
    }
    return R::fail(invalid("no end of central directory record"));
}

std::optional<std::string> ZipArchive::State::read_directory(const Directory& directory) {
    if (directory.offset > file_size || file_size - directory.offset < directory.size) {
        return invalid("central directory outside the file");
    }
    auto bytes = read_at(directory.offset, static_cast<std::size_t>(directory.size));
    if (!bytes) return bytes.error;
    Fields f{*bytes};
    // The reservation is capped by how many 46-byte headers the directory bytes could hold.
    // Example: a count of 1,000,000 with a 460-byte directory reserves 10.
    entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(directory.count, directory.size / CENTRAL_HEADER_SIZE)));
    for (std::uint64_t i = 0; i < directory.count; ++i) {
        // Reads past the end give 0, so a cut-off directory fails here on the next header, or at
        // the short_read check below.
        if (f.take(4) != CENTRAL_HEADER) return invalid("invalid central directory header");
        CentralEntry e;
        e.made_by = static_cast<std::uint32_t>(f.take(2));
        f.take(2);
        e.flags = static_cast<std::uint32_t>(f.take(2));
        e.method = static_cast<std::uint16_t>(f.take(2));
        f.take(4);
        e.crc = static_cast<std::uint32_t>(f.take(4));
        e.compressed = f.take(4);
        e.uncompressed = f.take(4);
        const auto name_size = f.take(2), extra_size = f.take(2), comment_size = f.take(2);
        f.take_bytes(2 + 2);  // disk, internal attributes
        e.external = static_cast<std::uint32_t>(f.take(4));
        e.local_offset = f.take(4);
        e.stored_name = std::string(f.take_bytes(name_size));
        const std::string_view extra = f.take_bytes(extra_size);
        f.take_bytes(comment_size);
        if (f.short_read) return invalid("central directory cut short");
        // This runs after the short_read check, so the extra field is whole.
        if (!apply_zip64_extra(extra, e)) return invalid("missing ZIP64 extra field");
        entries.push_back(std::move(e));
    }
    return std::nullopt;
}
