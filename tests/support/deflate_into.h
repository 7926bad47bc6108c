#pragma once
// Feeds `in` to a started compressor with `flush`, appending all it writes to `out`.
#include <zlib.h>

#include <string>
#include <string_view>

inline void deflate_into(z_stream& z, std::string_view in, int flush, std::string& out) {
    char buffer[1 << 16];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        deflate(&z, flush);
        out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0);
}
