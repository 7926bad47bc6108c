// Any document in the page-data script, and any page around it, is read or refused without a
// crash; a page that is made always starts with its title and source line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "web_engine/readers/page_data.h"

namespace {

void check(const std::optional<Page>& page) {
    if (!page) return;
    if (page->blocks.size() < 2 || page->blocks[0].kind != BlockKind::Title ||
        page->blocks[1].kind != BlockKind::Meta) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string wrapped = "<script id=\"__NEXT_DATA__\" type=\"application/json\">" + std::string(input) + "</script>";
    check(page_data_page(wrapped, "https://forum.example/t/1", "forum.example"));
    check(page_data_page(input, "https://forum.example/t/1", "forum.example"));
    const nlohmann::json value = nlohmann::json::parse(input, nullptr, false);
    if (!value.is_discarded()) (void)json_value_url(value);
    return 0;
}
