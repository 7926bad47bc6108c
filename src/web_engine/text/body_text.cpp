#include <zlib.h>

#include <climits>
#include <optional>

#include "web_engine/text/text_utils.h"
#include "web_engine/text/utf8.h"

namespace {

// The whole gzip stream unpacked, or none when it is damaged or ends early.
std::optional<std::string> gunzip(std::string_view packed) {
    if (packed.size() > UINT_MAX) return std::nullopt;
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    std::string out;
    out.resize(std::max<std::size_t>(packed.size() * 4, 4096));
    std::size_t produced = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (produced == out.size()) out.resize(out.size() * 2);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        stream.avail_out = static_cast<uInt>(out.size() - produced);
        rc = inflate(&stream, Z_NO_FLUSH);
        produced = out.size() - stream.avail_out;
        // Z_BUF_ERROR with output room left means the input ran out before the stream ended.
        if (rc == Z_BUF_ERROR && stream.avail_out == 0) rc = Z_OK;
    }
    inflateEnd(&stream);
    if (rc != Z_STREAM_END) return std::nullopt;
    out.resize(produced);
    return out;
}

}  // namespace

std::string body_text(std::string raw) {
    if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0x1F &&
        static_cast<unsigned char>(raw[1]) == 0x8B) {
        if (auto unpacked = gunzip(raw)) raw = std::move(*unpacked);
    }
    // Valid text, the usual case, is handed on as it is rather than copied.
    if (is_valid_utf8(raw)) return raw;
    return to_valid_utf8(raw);
}
