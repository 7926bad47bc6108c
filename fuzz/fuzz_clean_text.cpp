#include <cstddef>
#include <cstdint>
#include <string_view>

#include "web_engine/text/text_utils.h"

// Any bytes go through the text helpers that see raw pages; the first line of the input also
// serves as a base address for resolving the rest.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)clean_text(text);
    (void)strip_scripts_styles(text);
    const std::size_t newline = text.find('\n');
    const std::string_view base = text.substr(0, newline);
    const std::string_view href = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    (void)resolve_url(href, base);
    return 0;
}
