#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web_engine/result.h"

enum class ImageFormat { Png, Jpeg, Webp };

// The decoder a picture file gets, from its name's extension (png; jpg or jpeg; webp; any letter
// case); none for anything else.
std::optional<ImageFormat> image_format_for_path(std::string_view path);

struct ImageSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Width and height from the header alone; none when the bytes are not a picture of that format.
std::optional<ImageSize> read_image_size(ImageFormat format, const std::vector<std::uint8_t>& bytes);

// 8-bit RGBA pixels, row-major, 4 bytes per pixel.
struct RgbaImage {
    std::vector<std::uint8_t> bytes;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The whole picture, or the decoder's error text.
Result<RgbaImage> decode_image(ImageFormat format, const std::vector<std::uint8_t>& bytes);

// The size a picture is shown at: never enlarged, at most max_width wide and max_height high,
// aspect ratio kept, at least 1 x 1.
ImageSize fit_image_size(ImageSize size, int max_width, int max_height);

// Averages the picture down to `target` (a copy when the size already matches) and packs each
// pixel as 0xAARRGGBB.
std::vector<std::uint32_t> scale_and_pack(const RgbaImage& image, ImageSize target);
