// Any link or answer on the way from a search or news result to its story: whatever comes out
// is a web address that curl takes as one URL, never an option, another scheme or white space.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "web_engine/curl_process.h"
#include "web_engine/sources/news_story.h"
#include "web_engine/sources/news_story_id.h"
#include "web_engine/sources/search_redirect.h"
#include "web_engine/text/text_utils.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

void check_web_address(const std::string& address) {
    const std::string lowered = [&] {
        std::string out = address.substr(0, 8);
        for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        return out;
    }();
    require(lowered.starts_with("https://") || lowered.starts_with("http://"));
    for (const char c : address) require(static_cast<unsigned char>(c) > 0x20 && c != 0x7F);
    require(curl_url_argument(address).has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    if (const auto target = search_redirect_target(input)) {
        require(is_search_redirect(input));
        check_web_address(*target);
    }
    if (!input.empty()) require(!web_result_address(input).empty());

    if (const auto content = decode_story_id(input)) {
        require(!content->text.empty());
        if (content->is_address) require(content->text.starts_with("http"));
    }
    if (const auto id = news_story_id(input)) require(!id->empty() && input.find(*id) != std::string_view::npos);

    if (const auto signed_by = read_story_signature(input)) {
        require(!signed_by->signature.empty() && !signed_by->timestamp.empty());
        require(story_decoding_body("CBMi", *signed_by).starts_with("f.req="));
    }
    if (const auto address = read_decoding_answer(input)) check_web_address(*address);
    return 0;
}
