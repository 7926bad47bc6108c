// Any captured curl output becomes valid UTF-8 text, and a gzip stream of any bytes unpacks to
// exactly those bytes. The input is bounded so that one run cannot unpack past a few tens of MB
// (deflate reaches about 1:1000); the program's own cap on unpacked bodies is tested elsewhere.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "web_engine/text/text_utils.h"
#include "base/utf8.h"

namespace {

constexpr std::size_t LARGEST_INPUT = 64 * 1024;

void require(bool condition) {
    if (!condition) std::abort();
}

std::string gzip(std::string_view data) {
    z_stream s{};
    require(deflateInit2(&s, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK);
    std::string out(deflateBound(&s, data.size()) + 32, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    require(deflate(&s, Z_FINISH) == Z_STREAM_END);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

bool is_gzip(std::string_view raw) {
    return raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0x1F &&
           static_cast<unsigned char>(raw[1]) == 0x8B;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > LARGEST_INPUT) return 0;
    const std::string_view raw(reinterpret_cast<const char*>(data), size);

    const std::string text = body_text(raw);
    require(is_valid_utf8(text));
    if (!is_gzip(raw)) require(text == to_valid_utf8(raw));

    require(body_text(gzip(raw)) == to_valid_utf8(raw));
    return 0;
}
