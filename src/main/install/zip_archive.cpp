/*
 * Opens a zip file, finds and parses its central directory, and then serves one entry at a time.
 * `entry` points the shared State at an entry's data and resets its running counters. `read` then
 * copies stored bytes directly or inflates deflated ones, adding up the bytes produced and their
 * CRC-32. Choosing another entry ends any inflation in progress and replaces `current`, so only
 * one entry is readable at a time. The size and checksum are checked only when an entry's data
 * runs out, so a caller must read until 0 to learn that the data was whole.
 */
#include "main/install/zip_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "main/install/zip_records.h"
#include "base/utf8.h"

using namespace zip_format;

// The directory is parsed before the archive exists, so a cut-off or non-zip file fails here and
// not at its first entry. State lives on the heap, so the z_stream inside it keeps its address
// when a ZipArchive is moved.
Result<ZipArchive> ZipArchive::open(const std::string& path) {
    auto state = std::make_unique<State>();
    state->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    // The errno belongs to whichever call failed, because fstat runs only once open has succeeded;
    // on any failure State's destructor closes the descriptor.
    if (state->fd < 0 || fstat(state->fd, &st) != 0) return Result<ZipArchive>::fail(os_error_text(errno));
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

// The previous inflater is ended and `current` cleared first, so after any failure below no entry
// is selected and `read` refuses until a later call succeeds.
Result<ZipEntry> ZipArchive::entry(std::size_t index) {
    State& s = *state_;
    s.end_inflate();
    s.current = nullptr;
    if (index >= s.entries.size()) return Result<ZipEntry>::fail("specified file not found in archive");
    const CentralEntry& e = s.entries[index];
    if (e.flags & FLAG_ENCRYPTED) return Result<ZipEntry>::fail(unsupported("Password required to decrypt file"));
    if (e.method != METHOD_STORED && e.method != METHOD_DEFLATE) {
        return Result<ZipEntry>::fail(unsupported("Compression method not supported"));
    }
    auto header = s.read_at(e.local_offset, LOCAL_HEADER_SIZE);
    if (!header) return Result<ZipEntry>::fail(header.error);
    Fields f{*header};
    if (f.take(4) != LOCAL_HEADER) return Result<ZipEntry>::fail(invalid("invalid local file header"));
    // After the 4-byte signature, 22 bytes are skipped to reach the two length fields, ending at
    // byte 30. The local lengths are used, not the central ones, because the two may differ.
    f.take_bytes(22);  // up to the name and extra lengths
    const std::uint64_t name_size = f.take(2), extra_size = f.take(2);
    if (e.method == METHOD_DEFLATE) {
        // A negative window size makes zlib inflate raw deflate data with no zlib header, which is
        // how zip stores it.
        if (inflateInit2(&s.stream, -MAX_WBITS) != Z_OK) return Result<ZipEntry>::fail("out of memory");
        s.inflating = true;
    }
    s.current = &e;
    // Example: a local header at 1000 with a 12-byte name and no extra field puts the data at 1000
    // + 30 + 12 = 1042.
    s.data_at = e.local_offset + LOCAL_HEADER_SIZE + name_size + extra_size;
    s.compressed_left = e.compressed;
    s.produced = 0;
    s.crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
    s.finished = false;
    s.input.clear();

    ZipEntry entry;
    entry.name = (e.flags & FLAG_UTF8) ? to_valid_utf8(e.stored_name) : cp437_to_utf8(e.stored_name);
    entry.mode = zip_unix_mode(e.made_by, e.external);
    entry.is_folder = entry.name.ends_with('/');
    return Result<ZipEntry>::ok(std::move(entry));
}

// Marks the entry finished so that later reads fail, then compares the running CRC and byte count
// with the central directory's values; success is a read of 0.
Result<std::size_t> ZipArchive::State::finish() {
    finished = true;
    if (crc != current->crc) return Result<std::size_t>::fail("Invalid checksum");
    if (produced != current->uncompressed) return Result<std::size_t>::fail(invalid("entry size does not match its data"));
    return Result<std::size_t>::ok(0);
}

// Example: with 10000 bytes left and a capacity of 8192, calls return 8192, then 1808, then 0
// through finish.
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
    // The cap keeps the count within zlib's uInt avail_out.
    const std::size_t want = std::min<std::size_t>(capacity, 1u << 30);
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = static_cast<uInt>(want);
    // Input is refilled only once zlib has used it all and compressed bytes remain.
    while (stream.avail_out == want) {  // until something comes out or the stream ends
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
        // Ending the stream clears `inflating`, so the next `read` takes its third branch, gets 0
        // and runs finish.
        if (rc == Z_STREAM_END) {
            end_inflate();
            break;
        }
        if (rc == Z_MEM_ERROR) return Result<std::size_t>::fail("out of memory");
        if (rc != Z_OK && rc != Z_BUF_ERROR) return Result<std::size_t>::fail(invalid("corrupt deflate stream"));
        // Z_BUF_ERROR with no input left and nothing left to read means the stream stops before
        // its end. Otherwise the loop refills and tries again.
        if (rc == Z_BUF_ERROR && stream.avail_in == 0 && compressed_left == 0) {
            return Result<std::size_t>::fail(invalid("deflate stream cut short"));
        }
    }
    return Result<std::size_t>::ok(want - stream.avail_out);
}

Result<std::size_t> ZipArchive::read(char* buffer, std::size_t capacity) {
    State& s = *state_;
    if (s.current == nullptr || s.finished) return Result<std::size_t>::fail("specified file not found in archive");
    if (capacity == 0) return Result<std::size_t>::ok(0);
    Result<std::size_t> got = s.current->method == METHOD_STORED ? s.read_stored(buffer, capacity)
                              : s.inflating                       ? s.read_deflated(buffer, capacity)
                                                                  : Result<std::size_t>::ok(0);
    if (!got) return got;
    if (*got == 0) return s.finish();
    // Never more than the entry declares: a small declared size cannot hide a huge stream.
    if (s.current->uncompressed - s.produced < *got) {
        return Result<std::size_t>::fail(invalid("entry size does not match its data"));
    }
    s.produced += *got;
    s.crc = static_cast<std::uint32_t>(crc32_z(s.crc, reinterpret_cast<const Bytef*>(buffer), *got));
    return got;
}
