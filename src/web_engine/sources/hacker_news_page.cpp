/*
 * Builds the Hacker News page from the search API's front-page listing. It falls back to five
 * built-in stories when the fetch fails or the answer has no "hits" array. hacker_news_page runs
 * curl with an 8 second limit and hands the output to hacker_news_page_from_answer. Both kinds of
 * page start from hacker_news_shell, which sets title, address, site, a heading block and a meta
 * block. Each story then adds a numbered link and a meta line with points, author and comment
 * count.
 */
#include "web_engine/sources/hacker_news_page.h"

#include <string>

#include "web_engine/curl_fetch.h"
#include "web_engine/json_members.h"
#include "web_engine/page_blocks.h"
#include "web_engine/text/text_utils.h"

namespace {

using json = nlohmann::json;

constexpr const char* SITE_HOST = "news.ycombinator.com";
constexpr const char* FRONT_PAGE_API = "https://hn.algolia.com/api/v1/search?tags=front_page&hitsPerPage=20";
constexpr const char* USER_AGENT = "Nimbra/1.0 (TrimUI Handheld)";
constexpr std::size_t MAX_HITS = 1000;  // the API sends 20; a hostile answer may send far more

// Points into static string literals, so the table can be constexpr.
struct Story {
    const char* title;
    const char* meta;
    const char* link;
};

// Links are "wiki:" links, the form the Google page uses for Wikipedia lookups, so these stories
// open encyclopedia entries.
constexpr Story FALLBACK_STORIES[] = {
    {"TrimUI Brick & Smart Pro Custom Firmware Ecosystem", "▲ 342 pts • by retro • 128 bình luận", "wiki:TrimUI"},
    {"Why Rust Fits Embedded Systems and Handheld Framebuffer UIs", "▲ 285 pts • by system • 94 bình luận",
     "wiki:Rust_(programming_language)"},
    {"Via Browser: Minimalist Design Architecture", "▲ 198 pts • by minimalist • 67 bình luận", "wiki:Web_browser"},
    {"Linux Kernel 4.9 LTS for Allwinner A133p", "▲ 156 pts • by kernel_dev • 42 bình luận", "wiki:Linux_kernel"},
    {"RetroArch and Emulation Station Best Practices", "▲ 140 pts • by emu_pro • 53 bình luận", "wiki:RetroArch"},
};

Page hacker_news_shell(std::string heading, std::string meta) {
    Page page;
    page.title = "Hacker News";
    page.url = std::string("https://") + SITE_HOST;
    page.site = SITE_HOST;
    page.blocks.push_back(text_block(BlockKind::Title, std::move(heading)));
    page.blocks.push_back(text_block(BlockKind::Meta, std::move(meta)));
    return page;
}

// Used whenever json_string_member finds no string for the name, including a missing member.
std::string string_or(const json& hit, std::string_view name, std::string fallback) {
    const std::string* value = json_string_member(hit, name);
    return value ? *value : fallback;
}

// An address that address_text leaves empty, or an absent "url", gives the story's discussion page
// instead, e.g. objectID "123" gives ".../item?id=123"; without objectID the address ends in
// "id=".
std::string story_link(const json& hit) {
    std::string url = address_text(string_or(hit, "url", ""));
    if (!url.empty()) return url;
    return std::string("https://") + SITE_HOST + "/item?id=" + string_or(hit, "objectID", "");
}

void append_hit(const json& hit, std::size_t n, std::vector<Block>& blocks) {
    const std::string title = string_or(hit, "title", "Untitled");
    // Missing or non-integer counts show as 0.
    const std::int64_t points = json_int64_member(hit, "points").value_or(0);
    const std::int64_t comments = json_int64_member(hit, "num_comments").value_or(0);
    blocks.push_back(link_block(std::to_string(n) + ". " + title, story_link(hit)));
    blocks.push_back(text_block(BlockKind::Meta, "▲ " + std::to_string(points) + " pts • by " +
                                                     string_or(hit, "author", "anon") + " • " +
                                                     std::to_string(comments) + " bình luận"));
}

}  // namespace

std::optional<Page> hacker_news_page_from_answer(std::string_view answer) {
    const auto value = parse_json_answer(answer);
    const json* hits = value ? json_member(*value, "hits") : nullptr;
    // Only a missing or non-array "hits" means failure; an empty array still gives a page with the
    // shell blocks and no stories.
    if (hits == nullptr || !hits->is_array()) return std::nullopt;
    Page page = hacker_news_shell("Hacker News • Front Page", "Trending Technology & Community Discussions");
    std::size_t n = 0;
    for (const json& hit : *hits) {
        // `n` is both the count appended and the 1-based number shown, so the cap is checked
        // before the increment.
        if (n == MAX_HITS) break;
        append_hit(hit, ++n, page.blocks);
    }
    return page;
}

Page hacker_news_fallback_page() {
    Page page = hacker_news_shell("Hacker News & Tech Brief", "Curated Headlines • Ready for Reading");
    std::size_t n = 0;
    for (const Story& story : FALLBACK_STORIES) {
        // Numbering matches the fetched page's "n. title" form, and the meta text is shown exactly
        // as stored.
        page.blocks.push_back(link_block(std::to_string(++n) + ". " + story.title, story.link));
        page.blocks.push_back(text_block(BlockKind::Meta, story.meta));
    }
    return page;
}

Page hacker_news_page() {
    const auto run = capture_url({"-k", "-sL", "-m", "8", "-A", USER_AGENT}, FRONT_PAGE_API);
    if (run) {
        // A run that produced output without a usable "hits" array falls through to the built-in
        // stories.
        if (auto page = hacker_news_page_from_answer(run->output)) return std::move(*page);
    }
    return hacker_news_fallback_page();
}
