#include <string>
#include <vector>

#include "web_engine/json_members.h"
#include "web_engine/readers/page_data.h"
#include "web_engine/text/text_utils.h"
#include "base/utf8.h"

namespace {

using json = nlohmann::json;

constexpr std::size_t MIN_BODY_BYTES = 31;
constexpr std::size_t MIN_LINK_TITLE_BYTES = 5;

// The trimmed post text of an object when it is long enough to be a story.
std::optional<std::string> post_body(const json& object) {
    const std::string* text = json_string_member(object, "post_body_plain_text");
    if (text == nullptr) return std::nullopt;
    const std::string_view trimmed = trim_unicode_space(*text);
    if (trimmed.size() < MIN_BODY_BYTES) return std::nullopt;
    return std::string(trimmed);
}

// "thread_image" decides when present, even when it is of the wrong shape.
std::optional<std::string> object_image(const json& object) {
    const json* image = json_member(object, "thread_image");
    if (image == nullptr) image = json_member(object, "thread_thumbnail");
    if (image == nullptr || !image->is_object()) return std::nullopt;
    const std::string* link = json_string_member(*image, "link");
    if (link == nullptr) return std::nullopt;
    return read_address(*link);
}

// Thread entries belong at the front of the list; they are gathered here in walk order and put
// in front (last found first) once the walk ends, so a document with many threads stays linear.
void add_thread(const json& object, std::vector<ThreadEntry>& front_threads) {
    const std::string* title = json_string_member(object, "thread_title");
    const json* posts = json_member(object, "posts");
    if (title == nullptr || posts == nullptr || !posts->is_array() || posts->empty()) return;
    const json& first = posts->front();
    if (!first.is_object()) return;
    auto body = post_body(first);
    if (!body) return;
    front_threads.push_back(ThreadEntry{*title, std::move(*body), object_image(object)});
}

void add_post(const json& object, std::vector<ThreadEntry>& threads) {
    auto body = post_body(object);
    if (!body) return;
    std::string title;
    const json* thread_title = json_member(object, "thread_title");
    if (thread_title != nullptr) {
        if (thread_title->is_string()) title = thread_title->get<std::string>();
    } else if (const std::string* plain = json_string_member(object, "title")) {
        title = *plain;
    }
    threads.push_back(ThreadEntry{std::move(title), std::move(*body), object_image(object)});
}

const std::string* link_url(const json& object) {
    const json* links = json_member(object, "links");
    if (links != nullptr && links->is_object()) {
        if (const std::string* permalink = json_string_member(*links, "permalink")) return permalink;
    }
    if (const std::string* permalink = json_string_member(object, "permalink")) return permalink;
    return json_string_member(object, "url");
}

void add_link(const json& object, std::vector<LinkEntry>& links) {
    const std::string* title = nullptr;
    if (const json* thread_title = json_member(object, "thread_title")) {
        if (!thread_title->is_string()) return;
        title = thread_title->get_ptr<const std::string*>();
    } else {
        title = json_string_member(object, "title");
        if (title == nullptr) return;
    }
    const std::string* stored = link_url(object);
    if (stored == nullptr) return;
    std::string url = address_text(*stored);
    if (url.empty() || url.find("avatar") != std::string::npos) return;
    const std::string_view trimmed = trim_unicode_space(*title);
    if (trimmed.size() < MIN_LINK_TITLE_BYTES) return;
    links.push_back(LinkEntry{std::string(trimmed), std::move(url)});
}

}  // namespace

void collect_json_stories(const json& value, std::vector<ThreadEntry>& threads, std::vector<LinkEntry>& links) {
    // An explicit stack in place of recursion: documents may nest far deeper than the call
    // stack allows. Children are pushed in reverse so they are visited in document order.
    std::vector<const json*> pending{&value};
    std::vector<ThreadEntry> front_threads;
    while (!pending.empty()) {
        const json& node = *pending.back();
        pending.pop_back();
        if (node.is_array()) {
            for (auto it = node.rbegin(); it != node.rend(); ++it) pending.push_back(&*it);
        } else if (node.is_object()) {
            add_thread(node, front_threads);
            add_post(node, threads);
            add_link(node, links);
            // The object keeps its members sorted by name, byte order.
            for (auto it = node.rbegin(); it != node.rend(); ++it) pending.push_back(&*it);
        }
    }
    if (front_threads.empty()) return;
    threads.insert(threads.begin(), std::make_move_iterator(front_threads.rbegin()),
                   std::make_move_iterator(front_threads.rend()));
}

std::optional<std::string> json_value_url(const json& value) {
    const json* stored = &value;
    if (value.is_array()) stored = value.empty() ? nullptr : &value.front();
    if (value.is_object()) stored = json_member(value, "url");
    if (stored == nullptr || !stored->is_string()) return std::nullopt;
    return read_address(stored->get_ref<const std::string&>());
}
