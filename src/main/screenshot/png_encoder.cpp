#include "main/screenshot/png_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>
#include <system_error>
#include <thread>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Large pictures are packed in up to this many bands of at least BAND_ROWS rows, each on its own
// thread, and the bands' deflate streams joined into one. The count depends only on the height,
// so a picture gives the same file on every machine.
constexpr std::uint32_t MAX_BANDS = 4;
constexpr std::uint32_t BAND_ROWS = 64;

void put_u32(Bytes& out, std::uint32_t v) {
    out.insert(out.end(), {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                           static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}

// Starts a chunk whose length end_chunk fills in; returns where the chunk starts.
std::size_t begin_chunk(Bytes& out, std::string_view type) {
    const std::size_t start = out.size();
    put_u32(out, 0);
    out.insert(out.end(), type.begin(), type.end());
    return start;
}

void end_chunk(Bytes& out, std::size_t start) {
    const std::size_t data_len = out.size() - start - 8;
    for (std::size_t i = 0; i < 4; ++i) out[start + i] = static_cast<std::uint8_t>(data_len >> (24 - 8 * i));
    const uLong crc = crc32(0, out.data() + start + 4, static_cast<uInt>(data_len + 4));
    put_u32(out, static_cast<std::uint32_t>(crc));
}

// One row as PNG stores it: filter byte 0 ("none"), then R, G, B, A per pixel. Unfiltered rows
// deflate fastest here: the interface's flat fills become long repeats of one 4-byte pattern.
void pack_row(const std::uint32_t* row, std::uint32_t width, std::uint8_t* out) {
    *out++ = 0;
    for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint32_t p = row[x];
        out[0] = static_cast<std::uint8_t>(p >> 16);
        out[1] = static_cast<std::uint8_t>(p >> 8);
        out[2] = static_cast<std::uint8_t>(p);
        out[3] = static_cast<std::uint8_t>(p >> 24);
        out += 4;
    }
}

// A band of rows as raw deflate data that ends on a byte boundary (or ends the stream, for the
// last band), with the Adler-32 of its uncompressed bytes.
struct Band {
    const std::uint32_t* pixels = nullptr;
    std::uint32_t width = 0;
    std::uint32_t rows = 0;
    bool last = false;
    Bytes packed;
    uLong adler = 0;
    std::size_t raw_size = 0;
    bool ok = false;
};

// Runs deflate with `flush` until it has taken all input (and, with Z_FINISH, ended the stream),
// appending what it writes to `out` through the small `scratch` buffer.
bool deflate_into(z_stream& z, Bytes& scratch, Bytes& out, int flush) {
    while (true) {
        z.next_out = scratch.data();
        z.avail_out = static_cast<uInt>(scratch.size());
        const int rc = deflate(&z, flush);
        out.insert(out.end(), scratch.data(), scratch.data() + (scratch.size() - z.avail_out));
        if (rc == Z_STREAM_END) return true;
        if (rc != Z_OK && rc != Z_BUF_ERROR) return false;
        // Done when deflate left output room unused: it had nothing more to write.
        if (z.avail_in == 0 && z.avail_out > 0 && flush != Z_FINISH) return true;
    }
}

void pack_band(Band& band) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    Bytes row(1 + std::size_t{band.width} * 4);
    Bytes scratch(32 * 1024);
    band.adler = adler32(0, nullptr, 0);
    bool ok = true;
    for (std::uint32_t y = 0; ok && y < band.rows; ++y) {
        pack_row(band.pixels + std::size_t{y} * band.width, band.width, row.data());
        band.adler = adler32(band.adler, row.data(), static_cast<uInt>(row.size()));
        band.raw_size += row.size();
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        ok = deflate_into(z, scratch, band.packed, Z_NO_FLUSH);
    }
    band.ok = ok && deflate_into(z, scratch, band.packed, band.last ? Z_FINISH : Z_SYNC_FLUSH);
    deflateEnd(&z);
}

// The zlib stream of all rows: header, the bands' deflate data in order, Adler-32 of the whole.
bool append_image_data(Bytes& out, std::span<const std::uint32_t> pixels, std::uint32_t width,
                       std::uint32_t height) {
    const std::uint32_t count = std::clamp<std::uint32_t>(height / BAND_ROWS, 1, MAX_BANDS);
    std::array<Band, MAX_BANDS> bands;
    const std::uint32_t per_band = (height + count - 1) / count;
    std::uint32_t row = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        Band& band = bands[i];
        band.pixels = pixels.data() + std::size_t{row} * width;
        band.width = width;
        band.rows = std::min(per_band, height - row);
        band.last = i + 1 == count;
        row += band.rows;
    }
    std::array<std::thread, MAX_BANDS> helpers;
    for (std::uint32_t i = 1; i < count; ++i) {
        try {
            helpers[i] = std::thread(pack_band, std::ref(bands[i]));
        } catch (const std::system_error&) {
            pack_band(bands[i]);  // no thread to spare: pack it here
        }
    }
    pack_band(bands[0]);
    for (std::thread& helper : helpers) {
        if (helper.joinable()) helper.join();
    }

    out.insert(out.end(), {0x78, 0x01});  // deflate, 32 KB window, fastest level
    uLong adler = adler32(0, nullptr, 0);
    bool ok = true;
    for (std::uint32_t i = 0; i < count; ++i) {
        const Band& band = bands[i];
        ok = ok && band.ok;
        out.insert(out.end(), band.packed.begin(), band.packed.end());
        adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.raw_size));
    }
    put_u32(out, static_cast<std::uint32_t>(adler));
    return ok;
}

}  // namespace

std::optional<Bytes> encode_png(std::span<const std::uint32_t> pixels, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0 || width > 0x7FFFFFFF / 4 || pixels.size() != std::size_t{width} * height) {
        return std::nullopt;
    }
    Bytes out;
    constexpr std::array<std::uint8_t, 8> SIGNATURE = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.insert(out.end(), SIGNATURE.begin(), SIGNATURE.end());
    std::size_t chunk = begin_chunk(out, "IHDR");
    put_u32(out, width);
    put_u32(out, height);
    out.insert(out.end(), {8, 6, 0, 0, 0});  // 8 bits per channel, RGBA, deflate, no filter choice, no interlace
    end_chunk(out, chunk);
    chunk = begin_chunk(out, "IDAT");
    if (!append_image_data(out, pixels, width, height)) return std::nullopt;
    end_chunk(out, chunk);
    end_chunk(out, begin_chunk(out, "IEND"));
    return out;
}
