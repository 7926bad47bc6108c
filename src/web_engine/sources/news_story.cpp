#include "web_engine/sources/news_story.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "web_engine/curl_fetch.h"
#include "web_engine/error_page.h"
#include "web_engine/text_bounds.h"
#include "web_engine/json_members.h"
#include "web_engine/readers/web_page.h"
#include "web_engine/sources/news_story_id.h"
#include "web_engine/text/text_utils.h"

namespace {

// The feed form of a story's page: "/articles/" and "/read/" send clients without a browser's
// cookies to a "sorry" page, whatever form the link had.
constexpr std::string_view STORY_PAGE = "https://news.google.com/rss/articles/";
constexpr std::string_view STORY_PAGE_LOCALE = "?hl=vi&gl=VN&ceid=VN:vi";
constexpr std::string_view DECODING_CALL = "https://news.google.com/_/DotsSplashUi/data/batchexecute";
constexpr std::string_view ANSWER_PREFIX = ")]}'";
constexpr std::string_view SIGNATURE_ATTRIBUTE = "data-n-a-sg=\"";
constexpr std::string_view TIMESTAMP_ATTRIBUTE = "data-n-a-ts=\"";
// Both answers are a few kilobytes; anything far larger is not what we asked for.
constexpr std::size_t MAX_ANSWER_BYTES = 2u << 20;
constexpr std::size_t MAX_SIGNATURE_BYTES = 1024;
constexpr std::size_t MAX_TIMESTAMP_DIGITS = 18;

std::optional<std::string_view> attribute_value(std::string_view page, std::string_view opener) {
    const std::size_t at = page.find(opener);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t start = at + opener.size();
    const std::size_t end = page.find('"', start);
    if (end == std::string_view::npos || end == start) return std::nullopt;
    return page.substr(start, end - start);
}

bool is_printable_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

bool is_digits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A JSON string's contents for printable ASCII text: only quotes and backslashes need escaping.
std::string json_escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// A captured answer as text, or none when curl could not run or the answer is far too large.
std::optional<std::string> google_answer(Result<CapturedRun> run) {
    if (!run || run->output.size() > MAX_ANSWER_BYTES) return std::nullopt;
    std::string text = take_body_text(std::move(run->output));
    if (text.size() > MAX_ANSWER_BYTES) return std::nullopt;
    return text;
}

// The address in one row of the answer: ["wrb.fr","Fbv4je","[\"garturlres\",\"<address>\",…]",…].
std::optional<std::string> row_address(const nlohmann::json& row) {
    if (!row.is_array() || row.size() < 3 || row[0] != "wrb.fr" || row[1] != "Fbv4je" || !row[2].is_string()) {
        return std::nullopt;
    }
    const auto payload = parse_json_bounded(row[2].get_ref<const std::string&>());
    if (!payload || !payload->is_array() || payload->size() < 2 || (*payload)[0] != "garturlres" ||
        !(*payload)[1].is_string()) {
        return std::nullopt;
    }
    return web_address((*payload)[1].get_ref<const std::string&>());
}

std::optional<std::string> resolve_token(std::string_view id) {
    const auto page =
        google_answer(capture_url(page_request_options(), std::string(STORY_PAGE) + std::string(id) +
                                                             std::string(STORY_PAGE_LOCALE)));
    if (!page) return std::nullopt;
    const auto signed_by = read_story_signature(*page);
    if (!signed_by) return std::nullopt;
    const auto answer = google_answer(capture_url(page_request_options(), DECODING_CALL,
                                                  {"--data-raw", story_decoding_body(id, *signed_by)}));
    if (!answer) return std::nullopt;
    return read_decoding_answer(*answer);
}

}  // namespace

std::optional<StorySignature> read_story_signature(std::string_view page) {
    const auto signature = attribute_value(page, SIGNATURE_ATTRIBUTE);
    const auto timestamp = attribute_value(page, TIMESTAMP_ATTRIBUTE);
    if (!signature || !timestamp) return std::nullopt;
    if (signature->size() > MAX_SIGNATURE_BYTES || !is_printable_ascii(*signature)) return std::nullopt;
    if (timestamp->size() > MAX_TIMESTAMP_DIGITS || !is_digits(*timestamp)) return std::nullopt;
    return StorySignature{std::string(*signature), std::string(*timestamp)};
}

std::string story_decoding_body(std::string_view id, const StorySignature& signed_by) {
    // The request context Google's own page sends; the call only reads the id, time and signature.
    // Written out rather than serialised by the JSON library, whose writer would more than use up
    // the deliverables' size budget for this one call.
    const std::string request =
        R"(["garturlreq",[["X","X",["X","X"],null,null,1,1,"US:en",null,1,null,null,null,null,null,0,1],)"
        R"("X","X",1,[1,1,1],1,1,null,0,0,null,0],")" +
        json_escaped(id) + "\"," + std::to_string(parse_decimal_u64(signed_by.timestamp).value_or(0)) + ",\"" +
        json_escaped(signed_by.signature) + "\"]";
    return "f.req=" + url_encode(R"([[["Fbv4je",")" + json_escaped(request) + R"(",null,"generic"]]])");
}

std::optional<std::string> read_decoding_answer(std::string_view answer) {
    if (!answer.starts_with(ANSWER_PREFIX)) return std::nullopt;
    answer.remove_prefix(ANSWER_PREFIX.size());
    // Chunks of JSON, each on its own line after a line with its length.
    while (!answer.empty()) {
        const std::size_t end = std::min(answer.find('\n'), answer.size());
        const std::string_view line = answer.substr(0, end);
        answer.remove_prefix(std::min(end + 1, answer.size()));
        if (!line.starts_with('[')) continue;
        const auto rows = parse_json_answer(line);
        if (!rows || !rows->is_array()) continue;
        for (const nlohmann::json& row : *rows) {
            if (auto address = row_address(row)) return address;
        }
    }
    return std::nullopt;
}

std::optional<std::string> resolve_news_story(std::string_view url) {
    const auto id = news_story_id(url);
    if (!id) return std::nullopt;
    const auto content = decode_story_id(*id);
    if (!content) return std::nullopt;
    if (content->is_address) return web_address(content->text);
    return resolve_token(*id);
}

Page news_story_page(std::string_view url) {
    if (const auto address = resolve_news_story(url)) return fetch_html_page(*address);
    return error_page(url, "Không thể xác định địa chỉ gốc của bài báo từ liên kết Google Tin tức '" + shown_address(url) +
                               "'. Định dạng liên kết có thể đã thay đổi, hoặc máy chủ không phản hồi.");
}
