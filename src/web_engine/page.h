#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graphics/display_line.h"

enum class BlockKind : std::uint8_t {
    Title = 0,
    Heading = 1,
    Paragraph = 2,
    Bullet = 3,
    Link = 4,
    Meta = 5,
    Image = 6,
};

struct Block {
    std::string text;
    std::optional<std::string> link;
    std::optional<std::string> local_path;
    std::optional<std::string> image_url;
    bool image_loaded = false;
    bool image_requested = false;
    BlockKind kind = BlockKind::Paragraph;
};

// The most blocks one page holds, far more than any real page has.
inline constexpr std::size_t MAX_PAGE_BLOCKS = 5000;

struct Page {
    std::string title;
    std::string url;
    std::string site;
    std::vector<Block> blocks;
    std::vector<DisplayLine> lines;
    std::size_t selected_link = 0;
    std::int32_t content_height = 0;
    std::int32_t max_scroll = 0;
    std::int32_t scroll = 0;
    // The built-in error page: shown, but never cached, so the address is asked for again.
    bool is_error = false;
};
