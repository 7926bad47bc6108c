// Any page content, column width and font scale lays out without a crash: every line belongs to
// a block, lines run down the column in order, and the scroll range is never negative. Wrapping
// keeps every visible character in order and no line is wider than the column unless it holds a
// single character.
//
// Input: 2 bytes column width (signed), 4 bytes font scale (any float), then blocks separated by
// NUL bytes, each starting with its kind byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/canvas.h"
#include "layout_canvas.h"
#include "graphics/layout.h"
#include "base/utf8.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// The text without its white space, as code points.
std::u32string visible(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = next_code_point(text, i);
        if (!is_unicode_space(c)) out.push_back(c);
    }
    return out;
}

std::size_t code_points(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++n) next_code_point(text, i);
    return n;
}

void check_wrap(const Canvas& canvas, std::string_view text, std::int32_t width, float px) {
    const std::vector<std::string> rows = wrap_text(canvas, text, width, px);
    std::u32string joined;
    for (const std::string& row : rows) {
        require(row.empty() || text_width(canvas, row, px) <= width || code_points(row) == 1);
        joined += visible(row);
    }
    require(joined == visible(text));
}

Page page_from(std::string_view content) {
    Page page;
    std::size_t start = 0;
    while (start < content.size() && page.blocks.size() < 64) {
        const std::size_t end = std::min(content.find('\0', start), content.size());
        const std::string_view chunk = content.substr(start, end - start);
        start = end + 1;
        if (chunk.empty()) continue;
        Block block;
        const auto kind = static_cast<std::uint8_t>(chunk[0]);
        block.kind = static_cast<BlockKind>(kind % 7);
        block.text = std::string(chunk.substr(1));
        if (block.kind == BlockKind::Link) block.link = "https://news.example/a";
        if (block.kind == BlockKind::Image) {
            block.image_url = "https://news.example/a.jpg";
            block.image_loaded = (kind & 0x80) != 0;  // a picture file that cannot be read
            if (block.image_loaded) block.local_path = "/nonexistent/qx_img_0000000000000000.png";
        }
        page.blocks.push_back(std::move(block));
    }
    return page;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    std::int16_t width16 = 0;
    float scale = 0.0f;
    std::memcpy(&width16, data, sizeof width16);
    std::memcpy(&scale, data + 2, sizeof scale);
    const std::string_view content(reinterpret_cast<const char*>(data + 6), size - 6);
    Canvas& canvas = layout_canvas();

    Page page = page_from(content);
    const std::int32_t width = width16;
    layout_page(page, canvas, width, 720, scale);
    std::int32_t last_y = 0;
    for (const DisplayLine& line : page.lines) {
        require(line.block_index < page.blocks.size() && line.y >= last_y && line.height > 0);
        last_y = line.y;
    }
    require(page.max_scroll >= 0 && page.content_height >= last_y);

    if (is_valid_utf8(content)) {
        const float px = 8.0f + static_cast<float>(static_cast<std::uint8_t>(data[2]) % 40);
        check_wrap(canvas, content, width, px);
    }
    return 0;
}
