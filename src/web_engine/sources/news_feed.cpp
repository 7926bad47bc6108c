#include "web_engine/sources/news_feed.h"

#include <initializer_list>
#include <optional>
#include <vector>

#include "web_engine/page_blocks.h"
#include "web_engine/sources/feed_entries.h"
#include "web_engine/text/html_search.h"
#include "web_engine/text/text_utils.h"
#include "base/utf8.h"

// Feeds are XML, read here as the other readers read pages: by searching, with no parser. An
// element is read whole, so a story's description (often a whole piece of HTML in a character
// data section) never lends its links or titles to the story.

namespace {

constexpr std::size_t MAX_ENTRIES = 30;
constexpr std::size_t MAX_CHILDREN = 200;  // elements read in one story or in the feed's head
// Each element without its closing tag costs a search to the end of its parent; a story or head
// with more of them is malformed and is not read further.
constexpr std::size_t MAX_UNCLOSED = 8;
constexpr std::size_t MAX_TITLE_BYTES = 300;
constexpr std::size_t MAX_DESCRIPTION_BYTES = 1000;
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

enum class FeedKind { Rss, Atom };

struct Element {
    std::string_view name;        // as written, prefix included ("dc:date")
    std::string_view attributes;  // the start tag after the name
    std::string_view content;     // empty for an empty element
    bool closed = true;           // false when its closing tag is missing
};

bool is_name_end(char c) { return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where a construct at `lt` that holds no element ends: a comment, character data, a declaration
// or a processing instruction (the end of the text when it is cut). None for anything else.
std::optional<std::size_t> other_markup_end(std::string_view text, std::size_t lt) {
    const auto past = [&](std::string_view close, std::size_t from) {
        const std::size_t at = text.find(close, from);
        return at == std::string_view::npos ? text.size() : at + close.size();
    };
    if (starts_with_at(text, lt, "<!--")) return past("-->", lt + 4);
    if (starts_with_at(text, lt, "<![CDATA[")) return past("]]>", lt + 9);
    if (starts_with_at(text, lt, "<?")) return past("?>", lt + 2);
    if (starts_with_at(text, lt, "<!")) return past(">", lt + 2);
    return std::nullopt;
}

// The start tag from `lt` to `gt`: its name and attributes, nothing inside yet.
Element start_tag(std::string_view text, std::size_t lt, std::size_t gt) {
    std::size_t name_end = lt + 1;
    while (name_end < gt && !is_name_end(text[name_end])) ++name_end;
    return Element{text.substr(lt + 1, name_end - lt - 1), text.substr(name_end, gt - name_end), {}};
}

// The next element that starts at or after `pos`, read whole; `pos` moves past it, so what it
// holds is never read as one of its neighbours. None when no element starts there.
std::optional<Element> next_element(std::string_view text, std::size_t& pos) {
    while (true) {
        const std::size_t lt = text.find('<', pos);
        if (lt == std::string_view::npos) return std::nullopt;
        if (const auto end = other_markup_end(text, lt)) {
            pos = *end;
            continue;
        }
        const std::size_t gt = text.find('>', lt);
        if (gt == std::string_view::npos) return std::nullopt;
        pos = gt + 1;
        if (starts_with_at(text, lt, "</")) continue;  // a stray closing tag
        Element element = start_tag(text, lt, gt);
        if (element.name.empty() || text[gt - 1] == '/') return element;
        const std::string close = "</" + std::string(element.name) + ">";
        const std::size_t close_at = text.find(close, pos);
        if (close_at == std::string_view::npos) {
            element.closed = false;
            return element;
        }
        element.content = text.substr(pos, close_at - pos);
        pos = close_at + close.size();
        return element;
    }
}

// The elements directly inside a content, in order.
std::vector<Element> children(std::string_view content, std::string_view stop_after = {}) {
    std::vector<Element> out;
    std::size_t pos = 0;
    std::size_t unclosed = 0;
    while (out.size() < MAX_CHILDREN && unclosed < MAX_UNCLOSED) {
        auto element = next_element(content, pos);
        if (!element) break;
        if (!element->closed) ++unclosed;
        out.push_back(*element);
        if (element->name == stop_after) break;
    }
    return out;
}

// The first child with the first of the names that any child has.
const Element* child_named(const std::vector<Element>& elements, std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names) {
        for (const Element& element : elements) {
            if (element.name == name) return &element;
        }
    }
    return nullptr;
}

// An attribute of a start tag, its references decoded; none when the tag does not have it.
std::optional<std::string> attribute(std::string_view attributes, std::string_view name) {
    const std::string opener = std::string(name) + "=";
    for (std::size_t at = attributes.find(opener); at != std::string_view::npos;
         at = attributes.find(opener, at + 1)) {
        const std::size_t value = at + opener.size();
        const bool own_name = at > 0 && (attributes[at - 1] == ' ' || attributes[at - 1] == '\t' ||
                                         attributes[at - 1] == '\n' || attributes[at - 1] == '\r');
        if (!own_name || value >= attributes.size()) continue;
        if (attributes[value] != '"' && attributes[value] != '\'') continue;
        return attribute_text(attribute_value(attributes, value));
    }
    return std::nullopt;
}

// Where the root element starts, past the byte order mark, declarations and comments; none when
// the text does not begin with markup.
std::optional<Element> root_element(std::string_view body, std::size_t& pos) {
    pos = body.starts_with(BYTE_ORDER_MARK) ? BYTE_ORDER_MARK.size() : 0;
    while (true) {
        pos = body.find_first_not_of(" \t\r\n", pos);
        if (pos == std::string_view::npos || body[pos] != '<') return std::nullopt;
        const auto end = other_markup_end(body, pos);
        if (!end) break;
        pos = *end;
    }
    const std::size_t gt = body.find('>', pos);
    if (gt == std::string_view::npos) return std::nullopt;
    return start_tag(body, pos, gt);
}

std::string_view local_name(std::string_view name) { return name.substr(name.rfind(':') + 1); }

std::optional<FeedKind> feed_kind(std::string_view body) {
    std::size_t pos = 0;
    const auto root = root_element(body, pos);
    if (!root) return std::nullopt;
    const std::string_view name = local_name(root->name);
    if (name == "rss" || name == "RDF") return FeedKind::Rss;
    if (name == "feed") return FeedKind::Atom;
    return std::nullopt;
}

// The start of the element named `name` (not a longer name beginning with it) at or after pos.
std::size_t find_start_tag(std::string_view text, std::string_view name, std::size_t pos) {
    const std::string opener = "<" + std::string(name);
    for (std::size_t at = text.find(opener, pos); at != std::string_view::npos; at = text.find(opener, at + 1)) {
        const std::size_t after = at + opener.size();
        if (after < text.size() && is_name_end(text[after])) return at;
    }
    return std::string_view::npos;
}

// The text of the feed's stories, one by one: "<item>" (RSS) or "<entry>" (Atom) elements. A
// story cut off by the end of the answer ends the reading.
std::optional<std::string_view> next_story(std::string_view body, std::string_view name, std::size_t& pos) {
    const std::size_t at = find_start_tag(body, name, pos);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t end = at;
    const auto element = next_element(body, end);
    if (!element || !element->closed) return std::nullopt;
    pos = end;
    return element->content;
}

// Text longer than `limit` is cut on a character boundary and marked as cut.
std::string bounded(std::string text, std::size_t limit) {
    if (text.size() <= limit) return text;
    text.resize(floor_char_boundary(text, limit));
    return text + "…";
}

// Feeds often escape the markup of titles and descriptions: the first cleaning decodes it, the
// second removes it. Atom says when it does so.
std::string element_text(const Element* element, FeedKind kind) {
    if (element == nullptr) return {};
    if (kind == FeedKind::Atom && attribute(element->attributes, "type") != "html") {
        return clean_text(element->content);
    }
    return clean_text(clean_text(element->content));
}

// Atom: the "alternate" link (a link without a rel is one), else the first link with an address.
std::string atom_link(const std::vector<Element>& elements) {
    std::optional<std::string> first;
    for (const Element& element : elements) {
        if (element.name != "link") continue;
        std::string href = address_text(attribute(element.attributes, "href").value_or(""));
        if (href.empty()) continue;
        const auto rel = attribute(element.attributes, "rel");
        if (!rel || *rel == "alternate") return href;
        if (!first) first = std::move(href);
    }
    return first.value_or("");
}

// RSS: the link element's text, else a guid that is the story's permanent address.
std::string rss_link(const std::vector<Element>& elements) {
    if (const Element* link = child_named(elements, {"link"})) {
        std::string text = markup_address(link->content);
        if (!text.empty()) return text;
    }
    const Element* guid = child_named(elements, {"guid"});
    if (guid == nullptr || attribute(guid->attributes, "isPermaLink") == "false") return {};
    std::string text = markup_address(guid->content);
    return text.starts_with("http://") || text.starts_with("https://") ? text : std::string();
}

std::optional<FeedEntry> read_entry(std::string_view story, FeedKind kind, std::string_view page_url) {
    const std::vector<Element> elements = children(story);
    const bool atom = kind == FeedKind::Atom;
    FeedEntry entry;
    entry.title = bounded(element_text(child_named(elements, {"title"}), kind), MAX_TITLE_BYTES);
    entry.description = bounded(
        element_text(child_named(elements, atom ? std::initializer_list<std::string_view>{"summary", "content"}
                                                : std::initializer_list<std::string_view>{"description"}),
                     kind),
        MAX_DESCRIPTION_BYTES);
    if (entry.title.empty()) {
        // A story without a title (a short post) is named by its text.
        entry.title = bounded(std::move(entry.description), MAX_TITLE_BYTES);
        entry.description.clear();
    }
    if (entry.title.empty()) return std::nullopt;
    if (const Element* date = child_named(elements, {"pubDate", "dc:date", "published", "updated"})) {
        entry.date = clean_text(date->content);
    }
    const std::string link = atom ? atom_link(elements) : rss_link(elements);
    if (is_followable_href(link)) entry.link = resolve_url(link, page_url);
    return entry;
}

// The feed's own title: the first title of the channel (RSS) or of the feed itself (Atom).
std::string feed_title(std::string_view body, FeedKind kind) {
    std::size_t pos = 0;
    if (kind == FeedKind::Atom) {
        if (!root_element(body, pos)) return {};
    } else {
        pos = find_start_tag(body, "channel", 0);
        if (pos == std::string_view::npos) return {};
    }
    const std::size_t gt = body.find('>', pos);
    if (gt == std::string_view::npos) return {};
    const std::vector<Element> head = children(body.substr(gt + 1), "title");
    return bounded(element_text(child_named(head, {"title"}), kind), MAX_TITLE_BYTES);
}

}  // namespace

bool is_news_feed(std::string_view body) { return feed_kind(body).has_value(); }

Page news_feed_page(std::string_view body, std::string_view page_url, std::string_view site) {
    const FeedKind kind = feed_kind(body).value_or(FeedKind::Rss);
    Page page;
    page.title = feed_title(body, kind);
    if (page.title.empty()) page.title = std::string(site);
    page.url = std::string(page_url);
    page.site = std::string(site);
    page.blocks.push_back(text_block(BlockKind::Title, page.title));
    page.blocks.push_back(text_block(BlockKind::Meta, "Nguồn cấp tin tức • " + page.site));
    const std::string source = "Nguồn: " + page.site + " • ";
    const std::string_view story_name = kind == FeedKind::Atom ? "entry" : "item";
    std::size_t pos = 0;
    std::size_t shown = 0;
    while (shown < MAX_ENTRIES) {
        const auto story = next_story(body, story_name, pos);
        if (!story) break;
        auto entry = read_entry(*story, kind, page_url);
        if (entry) append_feed_entry(page.blocks, ++shown, std::move(*entry), source);
    }
    if (shown == 0) {
        page.blocks.push_back(text_block(BlockKind::Paragraph, "Nguồn cấp tin tức này chưa có bài viết nào."));
    }
    return page;
}
