// Any page text either gives no listing or a numbered headline page of at least five blocks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "web_engine/readers/listing_extractor.h"
#include "base/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    const auto listing = listing_extractor(html, "news.example", "https://news.example/");
    if (!listing) return 0;
    if (listing->blocks.size() < 5 || listing->blocks[0].kind != BlockKind::Title) std::abort();
    if (is_valid_utf8(html)) {
        for (const Block& block : listing->blocks) {
            if (!is_valid_utf8(block.text)) std::abort();
        }
    }
    return 0;
}
