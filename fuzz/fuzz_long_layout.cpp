// Pages whose texts are far longer than any input libFuzzer makes on its own: a short piece
// repeated up to 256 KB, as a title, a meta line and one block of any kind. The layout stays
// within its line bound, one-line texts keep no line feed, lines run down the column in order and
// fit it, and wrapping that stops early makes exactly the first lines of a longer wrap.
//
// Input: 1 byte kind, 1 byte column width, 1 byte repeat count (a power of two), 1 byte line
// count for the early-stop check, then the piece that is repeated.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/canvas.h"
#include "layout_canvas.h"
#include "graphics/layout.h"
#include "graphics/text.h"
#include "base/utf8.h"

namespace {

constexpr std::size_t MAX_TEXT = 1u << 18;
constexpr std::size_t CHECKED_LINES = 2000;  // enough to cover every kind; checking all would be slow

void require(bool condition) {
    if (!condition) std::abort();
}

Block block_of(BlockKind kind, std::string text) {
    Block block;
    block.kind = kind;
    block.text = std::move(text);
    if (kind == BlockKind::Link) block.link = "https://news.example/a";
    if (kind == BlockKind::Image) block.image_url = "https://news.example/a.jpg";
    return block;
}

bool one_code_point(std::string_view text) {
    std::size_t i = 0;
    if (!text.empty()) next_code_point(text, i);
    return i == text.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const auto kind = static_cast<BlockKind>(data[0] % 7);
    const std::int32_t width = 1 + data[1] * 4;
    const std::size_t repeats = std::size_t{1} << (data[2] % 21);
    const std::size_t early = data[3];
    const std::string_view piece(reinterpret_cast<const char*>(data + 4), size - 4);
    std::string text;
    for (std::size_t n = 0; n < repeats && text.size() + piece.size() <= MAX_TEXT; ++n) text += piece;

    Canvas& canvas = layout_canvas();
    Page page;
    page.blocks.push_back(block_of(BlockKind::Title, text));
    page.blocks.push_back(block_of(BlockKind::Meta, text));
    page.blocks.push_back(block_of(kind, text));
    page.blocks.push_back(block_of(BlockKind::Paragraph, "end"));
    layout_page(page, canvas, width, 720, 1.0f);

    require(!page.lines.empty() && page.lines.size() <= MAX_PAGE_LINES);
    // Lines stop only at the bound: short of it, every block got its lines.
    require(page.lines.size() == MAX_PAGE_LINES || page.lines.back().block_index == 3);
    std::int32_t last_y = 0;
    for (std::size_t i = 0; i < page.lines.size(); ++i) {
        const DisplayLine& line = page.lines[i];
        require(line.block_index < page.blocks.size() && line.y >= last_y && line.height > 0);
        last_y = line.y;
        if (i >= CHECKED_LINES) continue;
        const BlockKind line_kind = page.blocks[line.block_index].kind;
        if (line_kind == BlockKind::Title || line_kind == BlockKind::Meta) {
            require(line.text.find('\n') == std::string::npos);
        }
        const bool wrapped = line_kind == BlockKind::Title || line_kind == BlockKind::Meta ||
                             line_kind == BlockKind::Heading || line_kind == BlockKind::Paragraph;
        if (wrapped) {
            require(text_width(canvas, line.text, line.font_size) <= width || one_code_point(line.text));
        }
    }
    require(page.max_scroll >= 0 && page.content_height >= last_y);

    const std::vector<std::string> fewer = wrap_text(canvas, text, width, 16.0f, early);
    const std::vector<std::string> more = wrap_text(canvas, text, width, 16.0f, early + 1);
    require(fewer.size() <= early && more.size() <= early + 1);
    require(std::equal(fewer.begin(), fewer.end(), more.begin()));
    require(fewer.size() == early || fewer.size() == more.size());
    return 0;
}
