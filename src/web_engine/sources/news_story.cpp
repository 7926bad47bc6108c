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
#include "base/utf8.h"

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

// The value as JSON without spaces. Text that is not UTF-8 is written with replacement
// characters instead of failing the call.
std::string compact_json(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A captured answer as text, or none when curl could not run or the answer is far too large.
std::optional<std::string> google_answer(Result<CapturedRun> run) {
    if (!run || run->output.size() > MAX_ANSWER_BYTES) return std::nullopt;
    std::string text = take_body_text(std::move(run->output));
    if (text.size() > MAX_ANSWER_BYTES) return std::nullopt;
    return text;
}

// The address in a row of the answer shaped as
// ["wrb.fr","Fbv4je","[\"garturlres\",\"<address>\",…]",…]: the string right after "garturlres".
std::optional<std::string> row_address(const nlohmann::json& row) {
    if (!row.is_array() || row.size() < 3 || row[0] != "wrb.fr" || row[1] != "Fbv4je" || !row[2].is_string()) {
        return std::nullopt;
    }
    const auto payload = parse_json_bounded(row[2].get_ref<const std::string&>());
    if (!payload || !payload->is_array()) return std::nullopt;
    for (std::size_t i = 0; i + 1 < payload->size(); ++i) {
        if ((*payload)[i] != "garturlres") continue;
        if (!(*payload)[i + 1].is_string()) return std::nullopt;
        return web_address((*payload)[i + 1].get_ref<const std::string&>());
    }
    return std::nullopt;
}

// Rows sit in a list, or in a list inside a list; no real answer nests them deeper than this.
constexpr int MAX_ROW_DEPTH = 4;

// The address of the first answering row found in a document of the answer.
std::optional<std::string> document_address(const nlohmann::json& value, int depth = 0) {
    if (!value.is_array()) return std::nullopt;
    if (auto address = row_address(value)) return address;
    if (depth == MAX_ROW_DEPTH) return std::nullopt;
    for (const nlohmann::json& item : value) {
        if (auto address = document_address(item, depth + 1)) return address;
    }
    return std::nullopt;
}

// Chunks of JSON, each led by its length in decimal: "198\n[[…]]\n25\n[[…]]". None as soon as
// a chunk is not JSON, also when its length counts something other than bytes.
std::optional<std::string> chunked_address(std::string_view text) {
    constexpr std::size_t MAX_LENGTH_DIGITS = 9;
    while (true) {
        text = trim_unicode_space(text);
        const std::size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
        if (digits == 0 || digits > MAX_LENGTH_DIGITS) return std::nullopt;
        const std::size_t length = static_cast<std::size_t>(parse_decimal_u64(text.substr(0, digits)).value_or(0));
        text.remove_prefix(digits);
        const std::string_view chunk = text.substr(0, length);
        const auto document = parse_json_answer(trim_unicode_space(chunk));
        if (!document) return std::nullopt;
        if (auto address = document_address(*document)) return address;
        text.remove_prefix(chunk.size());
    }
}

// Every line that begins with '[' as a document of its own.
std::optional<std::string> line_address(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (!line.starts_with('[')) continue;
        const auto document = parse_json_answer(line);
        if (!document) continue;
        if (auto address = document_address(*document)) return address;
    }
    return std::nullopt;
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
    using nlohmann::json;
    // The request context Google's own page sends; the call only reads the id, time and signature.
    const json context = json::array({json::array({"X", "X", json::array({"X", "X"}), nullptr, nullptr, 1, 1,
                                                   "US:en", nullptr, 1, nullptr, nullptr, nullptr, nullptr,
                                                   nullptr, 0, 1}),
                                      "X", "X", 1, json::array({1, 1, 1}), 1, 1, nullptr, 0, 0, nullptr, 0});
    const json request = json::array({"garturlreq", context, std::string(id),
                                      parse_decimal_u64(signed_by.timestamp).value_or(0), signed_by.signature});
    const json call = json::array({json::array({json::array({"Fbv4je", compact_json(request), nullptr, "generic"})})});
    return "f.req=" + url_encode(compact_json(call));
}

std::optional<std::string> read_decoding_answer(std::string_view answer) {
    if (!answer.starts_with(ANSWER_PREFIX)) return std::nullopt;
    answer.remove_prefix(ANSWER_PREFIX.size());
    // The same rows come in three layouts: one document (on one line, or over several with each
    // row on a line led by ','), length-led chunks, and, failing both, one document per line.
    if (const auto document = parse_json_answer(trim_unicode_space(answer))) return document_address(*document);
    if (auto address = chunked_address(answer)) return address;
    return line_address(answer);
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
