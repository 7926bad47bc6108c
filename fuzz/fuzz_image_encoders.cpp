// Any picture the screenshot encoders are given comes back pixel for pixel from a PNG and a
// WebP decoder. Input: one byte for the width (1 to 64), then one byte per pixel: its grey level,
// with bytes above 0x7F also giving the alpha, so runs and repeated rows come from repeated bytes.
#include <stb_image.h>
#include <webp/decode.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "main/screenshot/png_encoder.h"
#include "main/screenshot/webp_encoder.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

std::vector<std::uint8_t> rgba_of(const std::vector<std::uint32_t>& pixels) {
    std::vector<std::uint8_t> out;
    out.reserve(pixels.size() * 4);
    for (const std::uint32_t p : pixels) {
        out.insert(out.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                               static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)});
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint32_t width = 1 + data[0] % 64;
    const std::uint32_t height = static_cast<std::uint32_t>((size - 1) / width);
    if (height == 0) return 0;
    std::vector<std::uint32_t> pixels(std::size_t{width} * height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint32_t b = data[1 + i];
        const std::uint32_t alpha = b > 0x7F ? b : 0xFF;
        pixels[i] = alpha << 24 | ((b * 0x010101u & 0xFFFFFF) ^ (b & 0x0F) << 4);
    }
    const std::vector<std::uint8_t> want = rgba_of(pixels);
    int w = 0, h = 0, channels = 0;

    const auto png = encode_png(pixels, width, height);
    require(png.has_value());
    stbi_uc* decoded = stbi_load_from_memory(png->data(), static_cast<int>(png->size()), &w, &h, &channels, 4);
    require(decoded != nullptr && w == static_cast<int>(width) && h == static_cast<int>(height) &&
            std::memcmp(decoded, want.data(), want.size()) == 0);
    stbi_image_free(decoded);

    const auto webp = encode_webp_lossless(pixels, width, height);
    require(webp.has_value());
    std::uint8_t* picture = WebPDecodeRGBA(webp->data(), webp->size(), &w, &h);
    require(picture != nullptr && w == static_cast<int>(width) && h == static_cast<int>(height) &&
            std::memcmp(picture, want.data(), want.size()) == 0);
    WebPFree(picture);
    return 0;
}
