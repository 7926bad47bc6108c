// Any answer of the JSON services (suggestions, encyclopedia, Hacker News) is read or refused
// without a crash, what is made keeps its shape, and the bounded JSON reading agrees with the
// library's own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "web_engine/json_members.h"
#include "web_engine/json_numbers.h"
#include "web_engine/sources/google_page.h"
#include "web_engine/sources/hacker_news_page.h"
#include "web_engine/sources/wikipedia_page.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view answer(reinterpret_cast<const char*>(data), size);

    // Inputs this small stay under the value limit, so the bounded reading gives the library's own
    // tree, but for numbers longer than any real value, which it reads as 0; it accepts more only
    // where a number beyond the double range stood.
    const auto bounded = parse_json_bounded(answer);
    const nlohmann::json plain = nlohmann::json::parse(answer, nullptr, false);
    if (!plain.is_discarded()) require(bounded && (*bounded == plain || !oversized_numbers(answer).empty()));
    if (bounded && plain.is_discarded()) require(!overflowing_numbers(answer).empty());

    const auto suggestions = read_suggestions(answer, "q");
    require(suggestions.size() <= 6);
    for (const auto& s : suggestions) require(s.text.starts_with("→ ") && !s.link.empty() && s.link != "google:q");

    if (const auto page = wikipedia_page_from_answer(answer, "Hà_Nội", "vi.wikipedia.org")) {
        require(page->blocks.size() >= 6 && page->blocks.size() <= 124);
        require(page->blocks[0].kind == BlockKind::Title && page->blocks[1].kind == BlockKind::Meta);
        require(page->blocks.back().link.has_value());
    }

    if (const auto page = hacker_news_page_from_answer(answer)) {
        require(page->blocks.size() % 2 == 0);
        for (std::size_t i = 2; i < page->blocks.size(); i += 2) {
            require(page->blocks[i].kind == BlockKind::Link && page->blocks[i + 1].kind == BlockKind::Meta);
        }
    }
    return 0;
}
