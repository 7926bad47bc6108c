/*
 * Builds a reader Page from the plain-text extract of a Wikipedia article. The title is turned
 * once into a page key, and each edition in EDITIONS is queried in turn through api_address. The
 * first answer that parses and holds a page with a non-blank extract becomes a page made of title,
 * source note, optional picture, extract headings and paragraphs, and closing links. When no
 * edition yields one, the error page is returned. wikipedia_page_from_answer runs the same
 * building on an answer text the caller supplies.
 */
#include "web_engine/sources/wikipedia_page.h"

#include <string>

#include "web_engine/curl_fetch.h"
#include "web_engine/error_page.h"
#include "web_engine/json_members.h"
#include "web_engine/page_blocks.h"
#include "web_engine/text/text_utils.h"
#include "base/utf8.h"

namespace {

using json = nlohmann::json;

constexpr std::string_view EDITIONS[] = {"vi.wikipedia.org", "en.wikipedia.org"};
constexpr std::size_t MAX_EXTRACT_BLOCKS = 121;  // header blocks included; the closing ones come on top
constexpr const char* FORUM_HOME = "https://tinhte.vn";

// Percent-escapes are undone only when there are any, so a plain '+' in a title stays a '+'.
std::string title_text(std::string_view argument) {
    // Example: "Hà%20Nội" decodes to "Hà Nội", while "C++" has no '%' and is only trimmed.
    if (argument.find('%') == std::string_view::npos) return std::string(trim_unicode_space(argument));
    return std::string(trim_unicode_space(url_decode(argument)));
}

std::string title_key(std::string text) {
    // Only the ASCII space becomes '_', so "Hà Nội" gives the key "Hà_Nội", used both in the query
    // and in the article address.
    for (char& c : text) {
        if (c == ' ') c = '_';
    }
    return text;
}

std::string api_address(std::string_view host, std::string_view key) {
    // Only the key is percent-encoded; the host goes in as it stands. With redirects=1 the
    // answer's page title may differ from the key, which is why article_page prefers that title.
    return "https://" + std::string(host) +
           "/w/api.php?action=query&prop=extracts|pageimages&explaintext=1&redirects=1"
           "&piprop=thumbnail|original&pithumbsize=640&titles=" +
           url_encode(key) + "&format=json";
}

// Repeated markers are all removed, so "== == x == ==" leaves "x".
std::string_view strip_markers(std::string_view line, std::string_view open, std::string_view close) {
    while (line.starts_with(open)) line.remove_prefix(open.size());
    while (line.ends_with(close)) line.remove_suffix(close.size());
    return trim_unicode_space(line);
}

// "== Lịch sử ==" and "=== Thời kỳ ===" are section headings; every other line is body text.
Block extract_line_block(std::string_view line) {
    // Deeper headings such as "==== x ====" match neither test, because their fourth character is
    // '=', and are kept as paragraphs.
    if (line.size() >= 4 && line.starts_with("=== ") && line.ends_with(" ===")) {
        return text_block(BlockKind::Heading, std::string(strip_markers(line, "=== ", " ===")));
    }
    if (line.starts_with("== ") && line.ends_with(" ==")) {
        return text_block(BlockKind::Heading, std::string(strip_markers(line, "== ", " ==")));
    }
    return text_block(BlockKind::Paragraph, std::string(line));
}

void append_extract(std::string_view extract, std::vector<Block>& blocks) {
    std::size_t pos = 0;
    // The cap counts every block already in the vector, title, meta and picture included. Letting
    // pos equal the size reads a last line that has no '\n'; a trailing '\n' only yields an empty
    // line, which is skipped.
    while (blocks.size() < MAX_EXTRACT_BLOCKS && pos <= extract.size()) {
        std::size_t end = extract.find('\n', pos);
        if (end == std::string_view::npos) end = extract.size();
        const std::string_view line = trim_unicode_space(extract.substr(pos, end - pos));
        if (!line.empty()) blocks.push_back(extract_line_block(line));
        pos = end + 1;
    }
}

std::optional<std::string> picture(const json& page) {
    // The thumbnail is preferred; the original is consulted only when the thumbnail is absent or
    // has no string "source".
    for (const char* name : {"thumbnail", "original"}) {
        const json* image = json_member(page, name);
        if (image == nullptr) continue;
        if (const std::string* source = json_string_member(*image, "source")) return read_address(*source);
    }
    return std::nullopt;
}

// The first page, in ascending order of its id, that has a non-empty extract.
const json* first_page_with_extract(const json& answer) {
    const json* query = json_member(answer, "query");
    const json* pages = query ? json_member(*query, "pages") : nullptr;
    if (pages == nullptr || !pages->is_object()) return nullptr;
    // A nlohmann::json object keeps its keys in string order, so the page "10" is tried before
    // "9". A page whose extract is only white space is passed over.
    for (const auto& [id, page] : pages->items()) {
        const std::string* extract = json_string_member(page, "extract");
        if (extract != nullptr && !trim_unicode_space(*extract).empty()) return &page;
    }
    return nullptr;
}

Page article_page(const json& chosen, std::string_view argument, std::string_view host, std::string_view key) {
    const std::string* own_title = json_string_member(chosen, "title");
    // The page's own title is preferred; the argument as given is the fallback.
    const std::string title = own_title ? *own_title : std::string(argument);

    Page page;
    page.title = title;
    // The address uses the key built from the argument, not the page's own title.
    page.url = "https://" + std::string(host) + "/wiki/" + std::string(key);
    page.site = std::string(host);
    page.blocks.push_back(text_block(BlockKind::Title, title));
    page.blocks.push_back(
        text_block(BlockKind::Meta, "Nguồn: Wikipedia • Bách khoa toàn thư mở (" + std::string(host) + ")"));
    if (auto image = picture(chosen)) page.blocks.push_back(image_block("Ảnh minh họa • " + title, std::move(*image)));
    // The extract is known to be a string here, since chosen always comes from
    // first_page_with_extract through page_from_answer.
    append_extract(*json_string_member(chosen, "extract"), page.blocks);

    const std::string arg(argument);
    page.blocks.push_back(text_block(BlockKind::Heading, "Khám phá & Tìm kiếm liên quan"));
    // The raw argument, still percent-escaped if it was, goes into both the label and the search
    // link.
    page.blocks.push_back(link_block("Tìm '" + arg + "' trên Google Việt Nam", "google:" + arg));
    page.blocks.push_back(link_block("Diễn đàn Tinh Tế Việt Nam", FORUM_HOME));
    return page;
}

std::optional<Page> page_from_answer(std::string_view answer, std::string_view argument, std::string_view host,
                                     std::string_view key) {
    // None for an answer that does not parse or holds no page with an extract; wikipedia_page then
    // tries the next edition.
    const auto value = parse_json_answer(answer);
    if (!value) return std::nullopt;
    const json* chosen = first_page_with_extract(*value);
    if (chosen == nullptr) return std::nullopt;
    return article_page(*chosen, argument, host, key);
}

}  // namespace

std::optional<Page> wikipedia_page_from_answer(std::string_view answer, std::string_view argument,
                                               std::string_view host) {
    // The key is derived exactly as wikipedia_page derives it, so the article address matches a
    // fetched page.
    return page_from_answer(answer, argument, host, title_key(title_text(argument)));
}

Page wikipedia_page(std::string_view title) {
    const std::string key = title_key(title_text(title));
    for (const std::string_view host : EDITIONS) {
        // The output is read whatever curl's exit status; only a curl that cannot be run skips the
        // edition outright.
        const auto run = capture_url({"-k", "-sL", "-m", "8", "-A", BROWSER_USER_AGENT}, api_address(host, key));
        if (!run) continue;
        if (auto page = page_from_answer(run->output, title, host, key)) return std::move(*page);
    }
    // Reached when every edition failed or held no extract.
    return error_page(title);
}
