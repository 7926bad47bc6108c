#include <zlib.h>

#include <algorithm>
#include <climits>
#include <optional>

#include "web_engine/curl_process.h"
#include "web_engine/text/text_utils.h"
#include "base/utf8.h"

namespace {

// The whole gzip stream unpacked, or none when it is damaged or ends early. A stream that
// unpacks to more than MAX_CAPTURED_BYTES is cut there (a few kilobytes can unpack to gigabytes).
std::optional<std::string> gunzip(std::string_view packed) {
    if (packed.size() > UINT_MAX) return std::nullopt;
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    std::string out;
    out.resize(std::clamp<std::size_t>(packed.size() * 4, 4096, MAX_CAPTURED_BYTES));
    std::size_t produced = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (produced == out.size()) {
            if (out.size() == MAX_CAPTURED_BYTES) break;
            out.resize(std::min(out.size() * 2, MAX_CAPTURED_BYTES));
        }
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        stream.avail_out = static_cast<uInt>(out.size() - produced);
        rc = inflate(&stream, Z_NO_FLUSH);
        produced = out.size() - stream.avail_out;
        // Z_BUF_ERROR with output room left means the input ran out before the stream ended.
        if (rc == Z_BUF_ERROR && stream.avail_out == 0) rc = Z_OK;
    }
    inflateEnd(&stream);
    if (rc != Z_STREAM_END && produced < MAX_CAPTURED_BYTES) return std::nullopt;
    out.resize(produced);
    return out;
}

// Bytes that may have been cut at the limit, as text: a character the cut split is dropped
// rather than shown as a replacement character. Valid text is kept as it is, not copied.
std::string cut_valid_utf8(std::string bytes) {
    if (bytes.size() >= MAX_CAPTURED_BYTES) {
        // The last lead byte, at most three bytes from the end, and the length it announces.
        for (std::size_t back = 1; back <= 3; ++back) {
            const auto b = static_cast<unsigned char>(bytes[bytes.size() - back]);
            if (b < 0xC0) continue;
            const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
            if (length > back) bytes.resize(bytes.size() - back);
            break;
        }
    }
    if (is_valid_utf8(bytes)) return bytes;
    return to_valid_utf8(bytes, MAX_CAPTURED_BYTES);
}

bool is_gzip(std::string_view raw) {
    return raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0x1F && static_cast<unsigned char>(raw[1]) == 0x8B;
}

}  // namespace

std::string body_text(std::string_view raw) {
    if (is_gzip(raw)) {
        if (auto unpacked = gunzip(raw)) return cut_valid_utf8(std::move(*unpacked));
    }
    return cut_valid_utf8(std::string(raw));
}

std::string take_body_text(std::string raw) {
    if (is_gzip(raw)) return body_text(raw);
    return cut_valid_utf8(std::move(raw));
}
