#include "web_engine/sources/duckduckgo_page.h"

#include <optional>

#include "web_engine/curl_fetch.h"
#include "web_engine/page_blocks.h"
#include "web_engine/sources/search_redirect.h"
#include "web_engine/sources/wikipedia_page.h"
#include "web_engine/text/text_utils.h"
#include "base/utf8.h"

namespace {

constexpr std::size_t MAX_RESULTS = 12;
constexpr std::size_t SNIPPET_WINDOW = 1000;
constexpr std::string_view RESULT_MARKER = "class='result-link'";
constexpr std::string_view SNIPPET_MARKER = "class='result-snippet'";
constexpr std::string_view ANCHOR_OPEN = "<a ";
constexpr std::string_view HREF_OPEN = "href=\"";
constexpr const char* LITE_FORM = "https://lite.duckduckgo.com/lite/";
constexpr const char* LITE_USER_AGENT = "Mozilla/5.0 (Linux; Android 10; TrimUI)";

// First occurrence of a needle at or after a position, remembering the last answer: the scan
// asks with positions that only grow, so a needle that is far away or missing is looked for
// once, not once per result marker, and a hostile page stays linear.
class ForwardFinder {
public:
    ForwardFinder(std::string_view text, std::string_view needle) : text_(text), needle_(needle) {}

    std::size_t find(std::size_t from) {
        const bool reusable = asked_ && from >= from_ && (found_ == std::string_view::npos || from <= found_);
        if (!reusable) {
            found_ = text_.find(needle_, from);
            from_ = from;
            asked_ = true;
        }
        return found_;
    }

private:
    std::string_view text_;
    std::string_view needle_;
    std::size_t from_ = 0;
    std::size_t found_ = std::string_view::npos;
    bool asked_ = false;
};

// The last "<a " that ends at or before a position, found by walking forward once through the
// page instead of searching backwards from every marker.
class LastAnchor {
public:
    explicit LastAnchor(std::string_view text) : text_(text) {}

    std::size_t before(std::size_t end) {
        for (;;) {
            if (!next_known_) {
                next_ = text_.find(ANCHOR_OPEN, last_ == std::string_view::npos ? 0 : last_ + 1);
                next_known_ = true;
            }
            if (next_ == std::string_view::npos || next_ + ANCHOR_OPEN.size() > end) return last_;
            last_ = next_;
            next_known_ = false;
        }
    }

private:
    std::string_view text_;
    std::size_t last_ = std::string_view::npos;  // the answer so far
    std::size_t next_ = 0;                       // the first "<a " after it, once looked up
    bool next_known_ = false;
};

class LiteScanner {
public:
    explicit LiteScanner(std::string_view html)
        : html_(html), anchors_(html), markers_(html, RESULT_MARKER), hrefs_(html, HREF_OPEN),
          quotes_(html, "\""), title_starts_(html, ">"), anchor_ends_(html, "</a>"),
          snippets_(html, SNIPPET_MARKER), snippet_starts_(html, ">"), cell_ends_(html, "</td>") {}

    std::vector<WebResult> scan() {
        std::vector<WebResult> results;
        std::size_t p = 0;
        while (results.size() < MAX_RESULTS) {
            const std::size_t m = markers_.find(p);
            if (m == std::string_view::npos) break;
            const auto end = read_entry(m, results);
            p = end ? *end : m + RESULT_MARKER.size();
        }
        return results;
    }

private:
    // Reads the result whose marker is at m; the position to go on from, or none when the
    // marker did not lead to a link (the scan then goes on just past the marker).
    std::optional<std::size_t> read_entry(std::size_t m, std::vector<WebResult>& results) {
        const std::size_t a = anchors_.before(m);
        if (a == std::string_view::npos) return std::nullopt;
        const std::size_t href = hrefs_.find(a);
        if (href == std::string_view::npos || href + HREF_OPEN.size() > m) return std::nullopt;
        const std::size_t url_start = href + HREF_OPEN.size();
        const std::size_t url_end = quotes_.find(url_start);
        if (url_end == std::string_view::npos) return std::nullopt;
        const std::size_t gt = title_starts_.find(m);
        if (gt == std::string_view::npos) return std::nullopt;
        const std::size_t e = anchor_ends_.find(gt + 1);
        if (e == std::string_view::npos) return std::nullopt;

        // A result names the page its redirect link leads to.
        WebResult result{clean_text(html_.substr(gt + 1, e - gt - 1)),
                         web_result_address(attribute_address(html_.substr(url_start, url_end - url_start))), {}};
        if (!result.title.empty() && !result.url.empty()) {
            result.snippet = snippet_after(e);
            results.push_back(std::move(result));
        }
        return e;
    }

    // The snippet cell that starts within a short window after the title's "</a>".
    std::string snippet_after(std::size_t e) {
        const std::size_t window = floor_char_boundary(html_.substr(e), SNIPPET_WINDOW);
        const std::size_t c = snippets_.find(e);
        if (c == std::string_view::npos || c + SNIPPET_MARKER.size() > e + window) return {};
        const std::size_t gt = snippet_starts_.find(c);
        if (gt == std::string_view::npos) return {};
        const std::size_t end = cell_ends_.find(gt + 1);
        if (end == std::string_view::npos) return {};
        if (c != cached_cell_) {
            cached_cell_ = c;
            cached_snippet_ = clean_text(html_.substr(gt + 1, end - gt - 1));
        }
        return cached_snippet_;
    }

    std::string_view html_;
    LastAnchor anchors_;
    ForwardFinder markers_, hrefs_, quotes_, title_starts_, anchor_ends_, snippets_, snippet_starts_, cell_ends_;
    std::size_t cached_cell_ = std::string_view::npos;
    std::string cached_snippet_;
};

}  // namespace

std::vector<WebResult> read_lite_results(std::string_view html) { return LiteScanner(html).scan(); }

std::vector<WebResult> duckduckgo_lite_search(std::string_view query) {
    const auto run = capture_url({"-k", "-sL", "-m", "6", "-A", LITE_USER_AGENT}, LITE_FORM,
                                 {"--data-urlencode", "q=" + std::string(query)});
    if (!run || !is_valid_utf8(run->output)) return {};
    return read_lite_results(run->output);
}

Page duckduckgo_page(std::string_view query) {
    const std::string q(trim_unicode_space(query));
    const std::vector<WebResult> results = duckduckgo_lite_search(q);
    if (results.empty()) return wikipedia_page(query);

    Page page;
    page.title = "Search: " + q;
    page.url = "https://duckduckgo.com/?q=" + spaces_to_plus(q);
    page.site = "duckduckgo.com";
    page.blocks.push_back(text_block(BlockKind::Title, page.title));
    page.blocks.push_back(text_block(BlockKind::Meta, "DuckDuckGo Privacy Search Results"));
    append_web_results(results, page.blocks);
    return page;
}
