#pragma once
#include <cstdint>
#include <optional>
#include <string>

// One positioned line of a laid-out Page, in content coordinates.
struct DisplayLine {
    std::string text;
    std::optional<std::string> link;
    std::optional<std::string> image_path;
    std::optional<std::string> image_url;
    std::size_t block_index = 0;
    std::int32_t y = 0;
    std::int32_t height = 0;
    float font_size = 0.0f;
    std::uint32_t color = 0;
    bool has_image = false;
    bool image_loading = false;
    bool picture_failed = false;  // the picture was fetched but cannot be shown
    bool is_link = false;
    std::uint8_t kind = 0;
};
