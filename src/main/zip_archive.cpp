/*
 * Reads the entries of a Zip archive through positioned reads on one descriptor. open finds the
 * end of central directory record among the file's last bytes, follows a ZIP64 locator when one
 * precedes it, and loads every central directory entry. entry then selects one, finds its data
 * from the local header and prepares inflate when it is deflated; repeated read calls stream its
 * bytes and, on the call that yields 0, check size and CRC. Only one entry is readable at a time:
 * selecting another ends the previous inflate stream.
 */
#include "main/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>

#include "web_engine/text/utf8.h"

namespace {

// Record signatures, compared with each record's first four bytes read as a little-endian number.
constexpr std::uint32_t LOCAL_HEADER = 0x04034b50;
constexpr std::uint32_t CENTRAL_HEADER = 0x02014b50;
constexpr std::uint32_t END_RECORD = 0x06054b50;
constexpr std::uint32_t ZIP64_END_RECORD = 0x06064b50;
constexpr std::uint32_t ZIP64_LOCATOR = 0x07064b50;
// Fixed lengths of each record before its variable-length names, extras and comments.
constexpr std::size_t END_RECORD_SIZE = 22;
constexpr std::size_t ZIP64_LOCATOR_SIZE = 20;
constexpr std::size_t ZIP64_END_RECORD_SIZE = 56;
constexpr std::size_t CENTRAL_HEADER_SIZE = 46;
constexpr std::size_t LOCAL_HEADER_SIZE = 30;
// The end record's comment length is a 16-bit field, so the record starts within the last 22 +
// 65,535 bytes.
constexpr std::size_t MAX_COMMENT = 0xFFFF;
constexpr std::uint16_t ZIP64_EXTRA = 0x0001;
// A 32-bit size or offset holding this value has its real value in the entry's ZIP64 extra field.
constexpr std::uint32_t FULL32 = 0xFFFFFFFF;
constexpr std::uint32_t FLAG_ENCRYPTED = 0x0001;
constexpr std::uint32_t FLAG_UTF8 = 0x0800;
constexpr std::uint16_t METHOD_STORED = 0;
constexpr std::uint16_t METHOD_DEFLATE = 8;
// Compressed bytes read from the file per refill of inflate's input.
constexpr std::size_t INPUT_CHUNK = 65536;

std::string invalid(const char* what) { return std::string("invalid Zip archive: ") + what; }
std::string unsupported(const char* what) { return std::string("unsupported Zip archive: ") + what; }

// Little-endian fields of a record held in memory; reading past its end yields 0 and marks it.
struct Fields {
    // The record; the views that take_bytes returns point into it.
    std::string_view bytes;
    std::size_t at = 0;
    // Once set, every later take also fails, so callers check it once after a run of fields.
    bool short_read = false;

    // A field of 1 to 8 bytes.
    std::uint64_t take(std::size_t width) {
        // Written as remaining < width with `at` clamped, so no subtraction goes below zero even
        // when `at` has passed the end.
        if (bytes.size() - std::min(at, bytes.size()) < width) {
            short_read = true;
            at = bytes.size();
            return 0;
        }
        std::uint64_t value = 0;
        // Byte i is shifted by 8 * i: bytes 01 02 read as 0x0201.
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

// One central directory record, with ZIP64 values already in place of all-ones fields.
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

}  // namespace

// Held through a unique_ptr, so its address, and `current` pointing into `entries`, survive moving
// the ZipArchive; `entries` is filled only by open.
struct ZipArchive::State {
    int fd = -1;
    std::uint64_t file_size = 0;
    std::vector<CentralEntry> entries;

    // The entry whose data `read` gives.
    const CentralEntry* current = nullptr;
    std::uint64_t data_at = 0;        // next compressed byte to read
    std::uint64_t compressed_left = 0;
    // Decompressed bytes given out so far, checked against the declared size.
    std::uint64_t produced = 0;
    std::uint32_t crc = 0;
    // Set by finish; read then fails until another entry is selected.
    bool finished = false;
    // True only between inflateInit2 and inflateEnd, so the stream is ended once.
    bool inflating = false;
    // Zero-initialised, so zlib uses its default allocator.
    z_stream stream{};
    // The chunk stream.next_in points into; it is replaced only once avail_in is 0.
    std::string input;

    // Also runs when open fails after making the descriptor, closing it; fd stays -1 when the open
    // itself failed.
    ~State() {
        end_inflate();
        if (fd >= 0) close(fd);
    }
    void end_inflate() {
        if (inflating) inflateEnd(&stream);
        inflating = false;
    }

    // Exactly n bytes at the offset, or the error text.
    Result<std::string> read_at(std::uint64_t offset, std::size_t n) const {
        // offset is compared first, so file_size - offset never wraps.
        if (offset > file_size || file_size - offset < n) return Result<std::string>::fail(invalid("unexpected end of file"));
        std::string out(n, '\0');
        std::size_t done = 0;
        while (done < n) {
            // pread64 may return fewer bytes; the loop continues at the new offset, retries EINTR,
            // and treats 0 as the file ending early.
            const ssize_t got = pread64(fd, out.data() + done, n - done, static_cast<off64_t>(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return Result<std::string>::fail(os_error_text(errno));
            if (got == 0) return Result<std::string>::fail(invalid("unexpected end of file"));
            done += static_cast<std::size_t>(got);
        }
        return Result<std::string>::ok(std::move(out));
    }

    Result<Directory> find_directory() const;
    std::optional<std::string> read_directory(const Directory& directory);
    Result<std::size_t> read_stored(char* buffer, std::size_t capacity);
    Result<std::size_t> read_deflated(char* buffer, std::size_t capacity);
    Result<std::size_t> finish();
};

namespace {

// The sizes and offset that a ZIP64 extra field holds for the entry's fields set to all ones.
bool apply_zip64_extra(std::string_view extra, CentralEntry& entry) {
    // Walks blocks of 2-byte id, 2-byte size and data; a ZIP64 block gives 8-byte values only for
    // all-ones fields, in the order uncompressed, compressed, offset. Example: with only the
    // offset all ones, the block's first 8 bytes become the offset. Without a ZIP64 block it
    // succeeds only when no field is all ones.
    Fields f{extra};
    while (f.at + 4 <= extra.size()) {
        const auto id = f.take(2);
        const auto size = f.take(2);
        // A size running past the extra field marks f short and fails.
        Fields data{f.take_bytes(size)};
        if (f.short_read) return false;
        // Other blocks are skipped; fewer than 4 trailing bytes end the walk.
        if (id != ZIP64_EXTRA) continue;
        if (entry.uncompressed == FULL32) entry.uncompressed = data.take(8);
        if (entry.compressed == FULL32) entry.compressed = data.take(8);
        if (entry.local_offset == FULL32) entry.local_offset = data.take(8);
        // Only the first ZIP64 block is used.
        return !data.short_read;
    }
    return entry.uncompressed != FULL32 && entry.compressed != FULL32 && entry.local_offset != FULL32;
}

}  // namespace

Result<Directory> ZipArchive::State::find_directory() const {
    using R = Result<Directory>;
    if (file_size < END_RECORD_SIZE) return R::fail(invalid("no end of central directory record"));
    // Example: a 1,000,000-byte file reads its last 65,557 bytes; a 100-byte file is read whole
    // from offset 0.
    const std::size_t tail_size = static_cast<std::size_t>(std::min<std::uint64_t>(file_size, END_RECORD_SIZE + MAX_COMMENT));
    const std::uint64_t tail_at = file_size - tail_size;
    auto tail = read_at(tail_at, tail_size);
    if (!tail) return R::fail(tail.error);
    // The last signature that leaves room for its record.
    for (std::size_t pos = tail_size - END_RECORD_SIZE + 1; pos-- > 0;) {
        // Scans from tail_size - 22 down to 0, so the first signature met is the last one in the
        // file.
        Fields f{*tail, pos};
        if (f.take(4) != END_RECORD) continue;
        // Disk numbers; the 2-byte count of entries on this disk is skipped next.
        const auto disk = f.take(2), directory_disk = f.take(2);
        f.take(2);
        // Braced initialisation evaluates left to right, so total entries, directory size and
        // directory offset are read in record order.
        Directory d{f.take(2), f.take(4), f.take(4)};
        if (disk != 0 || directory_disk != 0) return R::fail(unsupported("support for multi-disk files is not implemented"));
        const std::uint64_t record_at = tail_at + pos;
        // Too near the start of the file for a locator, so the 32-bit values stand.
        if (record_at < ZIP64_LOCATOR_SIZE) return R::ok(d);
        auto locator = read_at(record_at - ZIP64_LOCATOR_SIZE, ZIP64_LOCATOR_SIZE);
        if (!locator) return R::fail(locator.error);
        Fields l{*locator};
        // No ZIP64 locator before the end record: the 32-bit values stand.
        if (l.take(4) != ZIP64_LOCATOR) return R::ok(d);
        // Skips the number of the disk holding the ZIP64 record; the next 8 bytes are its absolute
        // offset.
        l.take(4);
        const std::uint64_t zip64_at = l.take(8);
        auto record = read_at(zip64_at, ZIP64_END_RECORD_SIZE);
        if (!record) return R::fail(record.error);
        Fields z{*record};
        if (z.take(4) != ZIP64_END_RECORD) return R::fail(invalid("invalid ZIP64 end of central directory record"));
        z.take_bytes(8 + 2 + 2);  // record size, versions
        // This disk and the directory's disk, 4 bytes each; the second is read only when the first
        // is 0.
        if (z.take(4) != 0 || z.take(4) != 0) return R::fail(unsupported("support for multi-disk files is not implemented"));
        // Entries on this disk; the ZIP64 total, size and offset then replace the 32-bit values
        // entirely.
        z.take(8);
        return R::ok(Directory{z.take(8), z.take(8), z.take(8)});
    }
    return R::fail(invalid("no end of central directory record"));
}

std::optional<std::string> ZipArchive::State::read_directory(const Directory& directory) {
    // Checked before reading, in the same wrap-free order as read_at.
    if (directory.offset > file_size || file_size - directory.offset < directory.size) {
        return invalid("central directory outside the file");
    }
    auto bytes = read_at(directory.offset, static_cast<std::size_t>(directory.size));
    if (!bytes) return bytes.error;
    Fields f{*bytes};
    // Each record takes at least 46 bytes, so a huge declared count reserves no more than the
    // directory bytes could hold.
    entries.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(directory.count, directory.size / CENTRAL_HEADER_SIZE)));
    for (std::uint64_t i = 0; i < directory.count; ++i) {
        // A record cut short reads its signature as 0 and fails here.
        if (f.take(4) != CENTRAL_HEADER) return invalid("invalid central directory header");
        CentralEntry e;
        e.made_by = static_cast<std::uint32_t>(f.take(2));
        // Version needed to extract, not used.
        f.take(2);
        e.flags = static_cast<std::uint32_t>(f.take(2));
        e.method = static_cast<std::uint16_t>(f.take(2));
        // Modification time and date, not used.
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
        // Fields read past the end came back as 0; this one check covers them all.
        if (f.short_read) return invalid("central directory cut short");
        // Runs after the 32-bit values are read, replacing any all-ones ones from the extra field.
        if (!apply_zip64_extra(extra, e)) return invalid("missing ZIP64 extra field");
        entries.push_back(std::move(e));
    }
    return std::nullopt;
}

// The State is held by unique_ptr from the start, so each failure return closes the descriptor
// through its destructor.
Result<ZipArchive> ZipArchive::open(const std::string& path) {
    auto state = std::make_unique<State>();
    // O_CLOEXEC keeps the descriptor out of processes spawned meanwhile.
    state->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_LARGEFILE);
    struct stat64 st;  // 64-bit sizes on 32-bit ARM too
    // errno comes from whichever of open or fstat64 failed.
    if (state->fd < 0 || fstat64(state->fd, &st) != 0) return Result<ZipArchive>::fail(os_error_text(errno));
    state->file_size = static_cast<std::uint64_t>(st.st_size);
    const auto directory = state->find_directory();
    if (!directory) return Result<ZipArchive>::fail(directory.error);
    if (auto error = state->read_directory(*directory)) return Result<ZipArchive>::fail(*error);
    return Result<ZipArchive>::ok(ZipArchive(std::move(state)));
}

ZipArchive::ZipArchive(std::unique_ptr<State> state) : state_(std::move(state)) {}
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

std::size_t ZipArchive::size() const { return state_->entries.size(); }

// The previous inflate stream is ended and no entry stays selected until every check below passes,
// so after a failed call read refuses.
Result<ZipEntry> ZipArchive::entry(std::size_t index) {
    State& s = *state_;
    s.end_inflate();
    s.current = nullptr;
    if (index >= s.entries.size()) return Result<ZipEntry>::fail("specified file not found in archive");
    const CentralEntry& e = s.entries[index];
    // Encrypted entries, and methods other than stored and deflate, are refused before any data is
    // read.
    if (e.flags & FLAG_ENCRYPTED) return Result<ZipEntry>::fail(unsupported("Password required to decrypt file"));
    if (e.method != METHOD_STORED && e.method != METHOD_DEFLATE) {
        return Result<ZipEntry>::fail(unsupported("Compression method not supported"));
    }
    auto header = s.read_at(e.local_offset, LOCAL_HEADER_SIZE);
    if (!header) return Result<ZipEntry>::fail(header.error);
    Fields f{*header};
    if (f.take(4) != LOCAL_HEADER) return Result<ZipEntry>::fail(invalid("invalid local file header"));
    // Version, flags, method, time, date, CRC and both sizes; the central directory's values are
    // used for these.
    f.take_bytes(22);  // up to the name and extra lengths
    // The local name and extra lengths can differ from the central ones, and only the local ones
    // locate the data.
    const std::uint64_t name_size = f.take(2), extra_size = f.take(2);
    if (e.method == METHOD_DEFLATE) {
        // Negative window bits select raw deflate with no zlib header, as Zip stores it.
        if (inflateInit2(&s.stream, -MAX_WBITS) != Z_OK) return Result<ZipEntry>::fail("out of memory");
        s.inflating = true;
    }
    s.current = &e;
    s.data_at = e.local_offset + LOCAL_HEADER_SIZE + name_size + extra_size;
    s.compressed_left = e.compressed;
    s.produced = 0;
    // crc32 over no data gives the starting CRC value.
    s.crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    s.finished = false;
    s.input.clear();

    ZipEntry entry;
    // With the UTF-8 flag the name is made valid UTF-8; otherwise it is converted from code page
    // 437.
    entry.name = (e.flags & FLAG_UTF8) ? to_valid_utf8(e.stored_name) : cp437_to_utf8(e.stored_name);
    entry.mode = zip_unix_mode(e.made_by, e.external);
    // A folder entry is recognised only by its trailing slash.
    entry.is_folder = entry.name.ends_with('/');
    return Result<ZipEntry>::ok(std::move(entry));
}

// Called when the data is exhausted: marks the entry finished so later reads fail, then compares
// the CRC and size of what was given out with the central directory; success returns 0, the end of
// data.
Result<std::size_t> ZipArchive::State::finish() {
    finished = true;
    if (crc != current->crc) return Result<std::size_t>::fail("Invalid checksum");
    if (produced != current->uncompressed) return Result<std::size_t>::fail(invalid("entry size does not match its data"));
    return Result<std::size_t>::ok(0);
}

// Stored data is copied as is, so the compressed count left is the amount left to give.
Result<std::size_t> ZipArchive::State::read_stored(char* buffer, std::size_t capacity) {
    if (compressed_left == 0) return finish();
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, compressed_left));
    auto bytes = read_at(data_at, n);
    if (!bytes) return Result<std::size_t>::fail(bytes.error);
    std::copy(bytes->begin(), bytes->end(), buffer);
    data_at += n;
    compressed_left -= n;
    return Result<std::size_t>::ok(n);
}

Result<std::size_t> ZipArchive::State::read_deflated(char* buffer, std::size_t capacity) {
    // Capped at 2^30 so the count fits zlib's uInt avail_out.
    const std::size_t want = std::min<std::size_t>(capacity, 1u << 30);
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = static_cast<uInt>(want);
    // A call returns only once some output is written or the stream has ended.
    while (stream.avail_out == want) {  // until something comes out or the stream ends
        // Input is refilled only when inflate has used all of the previous chunk.
        if (stream.avail_in == 0 && compressed_left > 0) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(INPUT_CHUNK, compressed_left));
            auto bytes = read_at(data_at, n);
            if (!bytes) return Result<std::size_t>::fail(bytes.error);
            input = std::move(*bytes);
            data_at += n;
            compressed_left -= n;
            stream.next_in = reinterpret_cast<Bytef*>(input.data());
            stream.avail_in = static_cast<uInt>(n);
        }
        const int rc = inflate(&stream, Z_NO_FLUSH);
        // Ending the stream clears `inflating`, so the next read takes the zero branch and
        // finishes.
        if (rc == Z_STREAM_END) {
            end_inflate();
            break;
        }
        if (rc == Z_MEM_ERROR) return Result<std::size_t>::fail("out of memory");
        if (rc != Z_OK && rc != Z_BUF_ERROR) return Result<std::size_t>::fail(invalid("corrupt deflate stream"));
        // Z_BUF_ERROR while input remains to read just loops; with none left and no stream end,
        // the data is cut short.
        if (rc == Z_BUF_ERROR && stream.avail_in == 0 && compressed_left == 0) {
            return Result<std::size_t>::fail(invalid("deflate stream cut short"));
        }
    }
    // Output written this call; 0 only when the stream ended without new output.
    return Result<std::size_t>::ok(want - stream.avail_out);
}

Result<std::size_t> ZipArchive::read(char* buffer, std::size_t capacity) {
    State& s = *state_;
    // No entry selected, or the selected one already finished.
    if (s.current == nullptr || s.finished) return Result<std::size_t>::fail("specified file not found in archive");
    // This 0 is not an end of data: finish is not called.
    if (capacity == 0) return Result<std::size_t>::ok(0);
    // Stored entries read directly; deflated ones inflate while the stream is open and give 0 once
    // it has ended.
    Result<std::size_t> got = s.current->method == METHOD_STORED ? s.read_stored(buffer, capacity)
                              : s.inflating                       ? s.read_deflated(buffer, capacity)
                                                                  : Result<std::size_t>::ok(0);
    if (!got) return got;
    if (*got == 0) return s.finish();
    // Never more than the entry declares: a small declared size cannot hide a huge stream.
    if (s.current->uncompressed - s.produced < *got) {
        // Example: declared 100, produced 90, got 20: 100 - 90 < 20 fails before the bytes are
        // counted.
        return Result<std::size_t>::fail(invalid("entry size does not match its data"));
    }
    s.produced += *got;
    // crc32_z takes a size_t length, so the whole of got is covered in one call.
    s.crc = static_cast<std::uint32_t>(crc32_z(s.crc, reinterpret_cast<const Bytef*>(buffer), *got));
    return got;
}
