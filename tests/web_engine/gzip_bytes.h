#pragma once
#include <zlib.h>

#include <string>

// Data compressed whole with deflate; `window_bits` picks the wrapper as zlib's deflateInit2 does
// (16 + MAX_WBITS gzip, -MAX_WBITS none).
inline std::string deflate_bytes(const std::string& data, int window_bits) {
    z_stream s{};
    deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&s, data.size()) + 32, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// A whole gzip stream of data, as a server sends it with "Content-Encoding: gzip".
inline std::string gzip_bytes(const std::string& data) { return deflate_bytes(data, 16 + MAX_WBITS); }
