// Any page text must give an article with its title and source line; text from a valid page
// must stay valid UTF-8 whatever the cuts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "web_engine/readers/article_reader.h"
#include "base/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    const ArticleContent article = article_reader(html, "news.example", "https://news.example/a/b.html");
    if (article.blocks.size() < 2 || article.blocks[0].kind != BlockKind::Title ||
        article.blocks[1].kind != BlockKind::Meta) {
        std::abort();
    }
    if (is_valid_utf8(html)) {
        for (const Block& block : article.blocks) {
            if (!is_valid_utf8(block.text)) std::abort();
        }
    }
    return 0;
}
