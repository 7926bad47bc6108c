/*
 * Builds a page from the page-data JSON that some script-rendered sites embed. page_data_page cuts
 * the text of the script marked by SCRIPT_MARKER out of the body, parses it, and lets
 * collect_json_stories gather thread entries and story links. Links that repeat an address are
 * dropped. The first thread entry then becomes a full story page with related links. Without one,
 * five or more links become a numbered feed page; otherwise there is no page.
 */
#include "web_engine/readers/page_data.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "web_engine/json_members.h"
#include "web_engine/page_blocks.h"
#include "web_engine/readers/page_meta.h"
#include "web_engine/text/html_search.h"
#include "web_engine/text/text_utils.h"
#include "base/utf8.h"
#include "web_engine/text_bounds.h"

namespace {

constexpr std::string_view SCRIPT_MARKER = "<script id=\"__NEXT_DATA__\"";
constexpr std::size_t THREAD_PAGE_MAX_BLOCKS = 121;
constexpr std::size_t MAX_RELATED_LINKS = 15;
constexpr std::size_t MIN_FEED_LINKS = 5;
constexpr std::size_t MAX_FEED_LINKS = 40;
constexpr std::size_t HEADING_LINE_LIMIT = 80;

// The text of the page-data script; none when the script or its end is missing.
std::optional<std::string_view> script_text(std::string_view body) {
    const std::size_t marker = find_from(body, SCRIPT_MARKER);
    if (marker == std::string_view::npos) return std::nullopt;
    const std::size_t open_end = body.find('>', marker);
    if (open_end == std::string_view::npos) return std::nullopt;
    const std::size_t close = find_from(body, "</script>", open_end + 1);
    if (close == std::string_view::npos) return std::nullopt;
    // The text between the opening tag's '>' and the next </script>, trimmed; the marker must
    // match with its exact case.
    return trim_unicode_space(body.substr(open_end + 1, close - open_end - 1));
}

// Keeps the first link of each exact address, in their order.
std::vector<LinkEntry> without_repeats(std::vector<LinkEntry> links) {
    std::unordered_set<std::string> seen;
    std::vector<LinkEntry> kept;
    for (auto& link : links) {
        if (seen.insert(link.url).second) kept.push_back(std::move(link));
    }
    return kept;
}

// Short lines that end with ':' or start with '#' or "---" read as headings.
bool is_heading_line(std::string_view line) {
    // Sizes are in bytes: a heading line is under 80 bytes.
    return line.size() < HEADING_LINE_LIMIT &&
           (line.ends_with(':') || line.starts_with('#') || line.starts_with("---"));
}

// Splits on '\n' and loops while start <= size, so a last line without a newline is still read.
// The cap counts every block already present, title, meta and picture included. Blank lines are
// skipped; heading lines lose their leading '#'s, so "## Results" becomes "Results", while "---"
// stays as it is.
void add_body_blocks(std::string_view body, std::vector<Block>& blocks) {
    std::size_t start = 0;
    while (start <= body.size() && blocks.size() < THREAD_PAGE_MAX_BLOCKS) {
        std::size_t end = body.find('\n', start);
        if (end == std::string_view::npos) end = body.size();
        const std::string_view line = trim_unicode_space(body.substr(start, end - start));
        start = end + 1;
        if (line.empty()) continue;
        if (is_heading_line(line)) {
            const std::size_t hashes = line.find_first_not_of('#');
            const std::string_view rest = hashes == std::string_view::npos ? "" : line.substr(hashes);
            blocks.push_back(text_block(BlockKind::Heading, std::string(trim_unicode_space(rest))));
        } else {
            blocks.push_back(text_block(BlockKind::Paragraph, std::string(line)));
        }
    }
}

Page thread_page(const ThreadEntry& thread, const std::vector<LinkEntry>& links, std::string_view body,
                 std::string_view url, std::string_view site) {
    Page page;
    // An empty stored title gives "Article • <site>".
    page.title = thread.title.empty() ? "Article • " + std::string(site) : thread.title;
    page.url = std::string(url);
    page.site = std::string(site);
    page.blocks.push_back(text_block(BlockKind::Title, page.title));
    page.blocks.push_back(text_block(BlockKind::Meta, "Source: " + std::string(site) + " • Full Story"));
    // Stored addresses may be relative to the page ("/news/x", "img/a.jpg").
    const auto image = thread.image ? resolve_url(*thread.image, url) : find_lead_image(body, url);
    if (image) page.blocks.push_back(image_block("Ảnh bài viết • " + page.title, *image));
    add_body_blocks(thread.body, page.blocks);
    // Related links come after the body, outside the block cap, at most 15 of them.
    if (!links.empty()) {
        page.blocks.push_back(text_block(BlockKind::Heading, "Related Discussions & Stories"));
        for (std::size_t i = 0; i < links.size() && i < MAX_RELATED_LINKS; ++i) {
            page.blocks.push_back(link_block(links[i].title, bounded_link(links[i].url, url)));
        }
    }
    return page;
}

Page feed_page(const std::vector<LinkEntry>& links, std::string_view body, std::string_view url,
               std::string_view site) {
    Page page;
    page.title = std::string(site) + " • Feed";
    page.url = std::string(url);
    page.site = std::string(site);
    page.blocks.push_back(text_block(BlockKind::Title, page.title));
    // The count is of all distinct links, while at most 40 are listed below.
    page.blocks.push_back(
        text_block(BlockKind::Meta, "Live Feed • " + std::to_string(links.size()) + " Stories Available"));
    if (const auto image = find_lead_image(body, url)) {
        page.blocks.push_back(image_block("Ảnh tiêu điểm • " + std::string(site), *image));
    }
    for (std::size_t i = 0; i < links.size() && i < MAX_FEED_LINKS; ++i) {
        page.blocks.push_back(
            link_block(std::to_string(i + 1) + ". " + links[i].title, bounded_link(links[i].url, url)));
    }
    return page;
}

}  // namespace

std::optional<Page> page_data_page(std::string_view body, std::string_view url, std::string_view site) {
    const auto text = script_text(body);
    if (!text) return std::nullopt;
    // The parser works with its own heap stack, so deep nesting cannot overflow the call stack.
    const auto document = parse_json_bounded(*text);
    if (!document) return std::nullopt;
    std::vector<ThreadEntry> threads;
    std::vector<LinkEntry> links;
    collect_json_stories(*document, threads, links);
    links = without_repeats(std::move(links));
    // threads.front() is the last thread found in the walk when any thread object had a long
    // enough first post; otherwise it is the first post found.
    if (!threads.empty()) return thread_page(threads.front(), links, body, url, site);
    if (links.size() >= MIN_FEED_LINKS) return feed_page(links, body, url, site);
    return std::nullopt;
}
