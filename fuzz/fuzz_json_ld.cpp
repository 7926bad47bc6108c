// Any page, and any document in its JSON-LD script, gives no article or one that starts with its
// title and source line and holds only trimmed, non-empty paragraphs. The article-sign test
// ignores ASCII letter case as the markers it looks for do.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "web_engine/readers/web_page.h"
#include "base/utf8.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

void check(const std::optional<Page>& page, bool valid_input) {
    if (!page) return;
    require(page->blocks.size() >= 2);
    require(page->blocks[0].kind == BlockKind::Title && page->blocks[0].text == page->title);
    require(page->blocks[1].kind == BlockKind::Meta);
    for (const Block& block : page->blocks) {
        if (valid_input) require(is_valid_utf8(block.text));
        if (block.kind != BlockKind::Paragraph) continue;
        require(!block.text.empty() && block.text.find('\n') == std::string::npos);
        require(trim_unicode_space(block.text).size() == block.text.size());
    }
}

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const bool valid = is_valid_utf8(input);
    const std::string wrapped = "<html><head><script type=\"application/ld+json\">" + std::string(input) +
                                "</script></head><body><article><p>x</p></article></body></html>";
    check(json_ld_page(wrapped, "https://news.example/a/b.html", "news.example"), valid);
    check(json_ld_page(input, "https://news.example/a/b.html", "news.example"), valid);

    require(has_article_signs(input) == has_article_signs(ascii_upper(input)));
    return 0;
}
