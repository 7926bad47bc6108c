/*
 * Tests the reader that turns a page's embedded "__NEXT_DATA__" JSON script into a Page of blocks,
 * or into no page at all. page_data_page yields either a feed page (a numbered list of story
 * links) or a thread page (title, source line, optional picture, body lines, related links).
 * Helpers wrap a JSON document in that script and build link lists. collect_json_stories and
 * json_value_url are also tested on their own to pin down walk order, link and post rules and
 * picture values. Later tests check the size limits, value caps and nesting depth the reader must
 * survive.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web_engine/readers/page_data.h"

namespace {

using nlohmann::json;

// Wraps the document in the exact script tag the reader looks for; the cases in
// NoPageWithoutAUsableScript show that a lowercase id or a missing closing tag gives no page.
std::string page_with_data(const std::string& document) {
    return "<html><head><script id=\"__NEXT_DATA__\" type=\"application/json\">" + document +
           "</script></head><body></body></html>";
}

json link_object(const std::string& title, const std::string& url) {
    return json{{"title", title}, {"url", url}};
}

json links_document(int count, int repeats_of_first = 0) {
    json items = json::array();
    for (int i = 0; i < count; ++i) items.push_back(link_object("Story number " + std::to_string(i), "https://f/" + std::to_string(i)));
    for (int i = 0; i < repeats_of_first; ++i) items.push_back(link_object("Same story again", "https://f/0"));
    return json{{"props", {{"items", items}}}};
}

// Turns each block's kind into the digit '0' plus its enum value, so a sequence of kinds can be
// compared as one short string such as "052".
std::string kinds(const Page& page) {
    std::string out;
    for (const auto& block : page.blocks) out += static_cast<char>('0' + static_cast<int>(block.kind));
    return out;
}

// Longer than thirty bytes; ThreadAndPostEntries shows that a body of exactly 30 bytes is not
// taken as a post.
const std::string LONG_BODY = "This post body is comfortably longer than thirty bytes.";

// A feed needs at least five distinct links: four, with or without repeats, gives nothing. Block 1
// reports the full distinct count, then the numbered lines follow; for 45 links the header says 45
// but only 40 lines are listed, the last being "40. Story number 39".
TEST(PageData, FeedNeedsMoreThanFourDistinctLinks) {
    struct Case {
        int links;
        int repeats;
        bool page;
    };
    for (const Case c : {Case{4, 0, false}, Case{4, 3, false}, Case{5, 0, true}, Case{5, 2, true}, Case{45, 0, true}}) {
        SCOPED_TRACE(c.links);
        const auto page = page_data_page(page_with_data(links_document(c.links, c.repeats).dump()), "https://f.example/x", "f.example");
        ASSERT_EQ(page.has_value(), c.page);
        if (!page) continue;
        EXPECT_EQ(page->title, "f.example • Feed");
        EXPECT_EQ(page->url, "https://f.example/x");
        EXPECT_EQ(page->blocks[1].text, "Live Feed • " + std::to_string(c.links) + " Stories Available");
        // The listed lines are capped at 40 while the header keeps the real count, so the expected
        // block count is two plus the smaller of the two.
        const std::size_t listed = std::min(c.links, 40);
        ASSERT_EQ(page->blocks.size(), 2 + listed);
        EXPECT_EQ(page->blocks[2].text, "1. Story number 0");
        EXPECT_EQ(page->blocks[2].link, "https://f/0");
        EXPECT_EQ(page->blocks.back().text, std::to_string(listed) + ". Story number " + std::to_string(listed - 1));
    }
}

// nlohmann::json keeps object members sorted by name, so the walk sees "Z" (byte 0x5A) before "a"
// (0x61). Array elements keep their order, so both items of "a" come before "b".
TEST(PageData, WalkVisitsMembersInByteOrderOfTheirNames) {
    // Written in reverse order in the document; the walk must still take "a" before "b" before "c".
    const std::string document = R"({"c":{"title":"Third story","url":"u3"},"b":{"title":"Second story","url":"u2"},
        "a":[{"title":"First story","url":"u1"},{"title":"Fourth story","url":"u4"}],"Z":{"title":"Zeroth story","url":"u0"}})";
    std::vector<ThreadEntry> threads;
    std::vector<LinkEntry> links;
    collect_json_stories(json::parse(document), threads, links);
    std::vector<std::string> titles;
    for (const auto& link : links) titles.push_back(link.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Zeroth story", "First story", "Fourth story", "Second story", "Third story"}));
}

// The cases pin down these link rules. A four-character title is rejected and titles are trimmed.
// A url containing "/avatar/" or an empty url gives no link. The address comes from
// links.permalink first, then permalink, then url. A present "thread_title" replaces "title", and
// if it is not a string the object yields no link even though "title" is usable.
TEST(PageData, LinkRules) {
    struct Case {
        const char* object;
        const char* title;  // empty: no link
        const char* url;
    };
    const Case cases[] = {
        {R"({"title":"  Good title  ","url":"https://x/1"})", "Good title", "https://x/1"},
        {R"({"title":"Four","url":"https://x/1"})", "", ""},
        {R"({"title":"Good title","url":"https://x/avatar/1"})", "", ""},
        {R"({"title":"Good title","url":""})", "", ""},
        {R"({"title":"Good title","permalink":"p","url":"u"})", "Good title", "p"},
        {R"({"title":"Good title","links":{"permalink":"lp"},"permalink":"p"})", "Good title", "lp"},
        {R"({"title":"Good title","links":{"other":"x"},"url":"u"})", "Good title", "u"},
        {R"({"thread_title":"Thread title","title":"Other title","url":"u"})", "Thread title", "u"},
        {R"({"thread_title":7,"title":"Other title","url":"u"})", "", ""},
        {R"({"title":7,"url":"u"})", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object);
        std::vector<ThreadEntry> threads;
        std::vector<LinkEntry> links;
        collect_json_stories(json::parse(c.object), threads, links);
        // An empty expected title means the object must yield no link at all.
        if (std::string(c.title).empty()) {
            EXPECT_TRUE(links.empty());
        } else {
            ASSERT_EQ(links.size(), 1u);
            EXPECT_EQ(links[0].title, c.title);
            EXPECT_EQ(links[0].url, c.url);
        }
    }
}

// Shows which objects give thread entries. An object with post_body_plain_text over thirty bytes
// is a post, with its body trimmed. One with thread_title and posts is a thread: its body comes
// from the first post and its image from thread_thumbnail.link. A thread_title that is present but
// not a string gives an empty title rather than falling back to "title". A thread_image given as a
// plain string gives no image.
TEST(PageData, ThreadAndPostEntries) {
    const json document = {
        {"a_post", {{"post_body_plain_text", "  " + LONG_BODY + "  "}, {"title", "Post title"}}},
        {"b_thread", {{"thread_title", "Thread title"},
                      {"posts", json::array({{{"post_body_plain_text", LONG_BODY + " first"}}})},
                      {"post_body_plain_text", LONG_BODY + " own"},
                      {"thread_thumbnail", {{"link", "https://img/t.jpg"}}}}},
        {"c_short", {{"post_body_plain_text", std::string(30, 'x')}}},
        {"d_untitled", {{"post_body_plain_text", LONG_BODY}, {"thread_title", json::array()}, {"title", "ignored"},
                        {"thread_image", "https://img/plain-string.jpg"}, {"thread_thumbnail", {{"link", "unused"}}}}},
    };
    std::vector<ThreadEntry> threads;
    std::vector<LinkEntry> links;
    collect_json_stories(document, threads, links);
    // The thread goes to the front; posts (the thread's own text and its first post, reached
    // later by the walk, included) follow in walk order.
    ASSERT_EQ(threads.size(), 5u);
    EXPECT_EQ(threads[0].title, "Thread title");
    EXPECT_EQ(threads[0].body, LONG_BODY + " first");
    EXPECT_EQ(threads[0].image, "https://img/t.jpg");
    EXPECT_EQ(threads[1].title, "Post title");
    EXPECT_EQ(threads[1].body, LONG_BODY);
    EXPECT_EQ(threads[2].title, "Thread title");
    EXPECT_EQ(threads[2].body, LONG_BODY + " own");
    EXPECT_EQ(threads[3].title, "");
    EXPECT_EQ(threads[3].body, LONG_BODY + " first");
    EXPECT_EQ(threads[4].title, "");  // "thread_title" present but not a string
    EXPECT_EQ(threads[4].image, std::nullopt);  // "thread_image" as a plain string
}

// Each thread is inserted at the front of the list, so with two threads the one found later, B,
// ends up first.
TEST(PageData, LastThreadFoundComesFirst) {
    const json thread_a = {{"thread_title", "Thread A"}, {"posts", json::array({{{"post_body_plain_text", LONG_BODY}}})}};
    const json thread_b = {{"thread_title", "Thread B"}, {"posts", json::array({{{"post_body_plain_text", LONG_BODY}}})}};
    std::vector<ThreadEntry> threads;
    std::vector<LinkEntry> links;
    collect_json_stories(json::array({thread_a, thread_b}), threads, links);
    ASSERT_GE(threads.size(), 2u);
    EXPECT_EQ(threads[0].title, "Thread B");
    EXPECT_EQ(threads[1].title, "Thread A");
}

// Traces how body lines become blocks. An empty thread_title gives the title "Article • host".
// Blank lines are dropped. Leading '#' marks and surrounding blanks are stripped from headings, so
// "  ## Phần 2  " gives "Phần 2" and a lone "#" gives an empty heading. Lines of 80 bytes or more
// stay paragraphs. Related links follow under their own heading.
TEST(PageData, ThreadPageBodyLines) {
    // colon79 is 79 bytes ending in ':' and becomes a heading, while colon80, one byte longer,
    // stays a paragraph, marking the length bound.
    const std::string colon79 = std::string(78, 'a') + ":";
    const std::string colon80 = std::string(79, 'a') + ":";
    const std::string body = "Opening line of the post\n\n  ## Phần 2  \n#\n---\n" + colon79 + "\n" + colon80 + "\n#" + std::string(80, 'b');
    const json document = {{"thread_title", ""},
                           {"posts", json::array({{{"post_body_plain_text", body}}})},
                           {"thread_image", {{"link", "https://img/lead.jpg"}}},
                           {"related", json::array({link_object("Related story", "https://r/1")})}};
    const auto page = page_data_page(page_with_data(document.dump()), "https://forum.example/t/1", "forum.example");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title, "Article • forum.example");
    std::vector<std::pair<BlockKind, std::string>> got;
    for (const auto& block : page->blocks) got.emplace_back(block.kind, block.text);
    const std::vector<std::pair<BlockKind, std::string>> want = {
        {BlockKind::Title, "Article • forum.example"},
        {BlockKind::Meta, "Source: forum.example • Full Story"},
        {BlockKind::Image, "Ảnh bài viết • Article • forum.example"},
        {BlockKind::Paragraph, "Opening line of the post"},
        {BlockKind::Heading, "Phần 2"},
        {BlockKind::Heading, ""},
        {BlockKind::Heading, "---"},
        {BlockKind::Heading, colon79},
        {BlockKind::Paragraph, colon80},
        {BlockKind::Paragraph, "#" + std::string(80, 'b')},
        {BlockKind::Heading, "Related Discussions & Stories"},
        {BlockKind::Link, "Related story"},
    };
    EXPECT_EQ(got, want);
    EXPECT_EQ(page->blocks[2].image_url, "https://img/lead.jpg");
    EXPECT_EQ(page->blocks.back().link, "https://r/1");
}

// With no thread_image, the page's og:image meta tag is resolved against the page url and used
// instead. On a thread page it is labelled "Ảnh bài viết • " plus the title; on a feed page, "Ảnh
// tiêu điểm • " plus the host. Both sit at block 2.
TEST(PageData, PagePicturesFallBackToTheLeadImage) {
    const std::string lead = R"(<meta property="og:image" content="/lead.jpg">)";
    const json thread = {{"thread_title", "Thread"}, {"posts", json::array({{{"post_body_plain_text", LONG_BODY}}})}};
    const auto thread_page = page_data_page(lead + page_with_data(thread.dump()), "https://f.example/t", "f.example");
    ASSERT_TRUE(thread_page);
    EXPECT_EQ(thread_page->blocks[2].text, "Ảnh bài viết • Thread");
    EXPECT_EQ(thread_page->blocks[2].image_url, "https://f.example/lead.jpg");

    const auto feed_page = page_data_page(lead + page_with_data(links_document(5).dump()), "https://f.example/", "f.example");
    ASSERT_TRUE(feed_page);
    EXPECT_EQ(feed_page->blocks[2].text, "Ảnh tiêu điểm • f.example");
    EXPECT_EQ(feed_page->blocks[2].image_url, "https://f.example/lead.jpg");
}

TEST(PageData, StoredAddressesAreResolvedAgainstThePage) {
    // Shaped like a news site's page data: story links and pictures stored relative to the site.
    const std::string document = R"({"props":{"pageProps":{"page":{"sections":[{"stories":[
        {"title":"Explainers and analysis","url":"/news/explainers"},
        {"title":"Live: the summit, day two","url":"live/summit-day-2"},
        {"title":"Markets close higher again","url":"../business/markets"},
        {"title":"Weather warning for the north","url":"https://www.bbc.example/weather/warnings"},
        {"title":"Sport round-up of the weekend","links":{"permalink":"//sport.bbc.example/roundup"}}]}]}}}})";
    const auto feed = page_data_page(page_with_data(document), "https://www.bbc.example/news/world/", "www.bbc.example");
    ASSERT_TRUE(feed);
    std::vector<std::string> links;
    for (const auto& block : feed->blocks) {
        if (block.link) links.push_back(*block.link);
    }
    EXPECT_EQ(links, (std::vector<std::string>{"https://www.bbc.example/news/explainers",
                                               "https://www.bbc.example/news/world/live/summit-day-2",
                                               "https://www.bbc.example/news/business/markets",
                                               "https://www.bbc.example/weather/warnings", "https://sport.bbc.example/roundup"}));

    // The same resolution applies on thread pages, both to the picture link and to related links.
    const json thread = {{"thread_title", "Thread"},
                         {"thread_image", {{"link", "/uploads/t.jpg"}}},
                         {"posts", json::array({{{"post_body_plain_text", LONG_BODY}}})},
                         {"zrelated", json::array({link_object("Related story here", "/t/2")})}};
    const auto thread_page = page_data_page(page_with_data(thread.dump()), "https://f.example/t/1", "f.example");
    ASSERT_TRUE(thread_page);
    EXPECT_EQ(thread_page->blocks[2].image_url, "https://f.example/uploads/t.jpg");
    EXPECT_EQ(thread_page->blocks.back().link, "https://f.example/t/2");
}

// The first case finds the five stories placed before half a million zeros. The second finds
// nothing when those stories sit after the zeros. The third shows that a syntax error at the very
// end still gives no page, even though the stories come first.
TEST(PageData, HugeDocumentsAreReadUpToTheValueLimit) {
    // Half a million values would take tens of megabytes as a tree: only the first ones are kept,
    // so stories at the front of a huge document are found and those far behind are not.
    const std::string small = links_document(5).dump();
    std::string zeros = "0";
    for (int i = 0; i < 500000; ++i) zeros += ",0";
    const auto front = page_data_page(page_with_data("[" + small + "," + zeros + "]"), "https://f/", "f");
    ASSERT_TRUE(front);
    EXPECT_EQ(front->blocks.size(), 2u + 5);
    EXPECT_FALSE(page_data_page(page_with_data("[" + zeros + "," + small + "]"), "https://f/", "f"));
    EXPECT_FALSE(page_data_page(page_with_data("[" + small + "," + zeros + ",]"), "https://f/", "f"));
}

TEST(PageData, ThreadPageStopsAt121BlocksAndKeepsFifteenRelatedLinks) {
    std::string body;
    for (int i = 0; i < 200; ++i) body += "Line " + std::to_string(i) + " of the long discussion body\n";
    json related = json::array();
    for (int i = 0; i < 20; ++i) related.push_back(link_object("Related story " + std::to_string(i), "https://r/" + std::to_string(i)));
    const json document = {{"thread", {{"thread_title", "Long thread"}, {"posts", json::array({{{"post_body_plain_text", body}}})}}},
                           {"zrelated", related}};
    const auto page = page_data_page(page_with_data(document.dump()), "https://f/t", "f");
    ASSERT_TRUE(page);
    // 121 body blocks, one related heading, fifteen related links.
    ASSERT_EQ(page->blocks.size(), 121u + 1 + 15);
    EXPECT_EQ(page->blocks[120].text, "Line 118 of the long discussion body");
    EXPECT_EQ(page->blocks[121].text, "Related Discussions & Stories");
    EXPECT_EQ(page->blocks.back().text, "Related story 14");
    // There is no picture, so the third block is already a paragraph.
    EXPECT_EQ(kinds(*page).substr(0, 3), "052");  // title, source line, first paragraph: no image
}

// Each input must give no page: no script at all, an opening tag that never closes, no
// "</script>", an id in the wrong case, malformed or empty JSON, a mismatched bracket, and valid
// data with only four links.
TEST(PageData, NoPageWithoutAUsableScript) {
    const std::string five_links = links_document(5).dump();
    const std::string cases[] = {
        "<html>no data here</html>",
        "<script id=\"__NEXT_DATA__\"",
        "<script id=\"__NEXT_DATA__\">" + five_links,
        "<script id=\"__next_data__\">" + five_links + "</script>",
        page_with_data("{not json"),
        page_with_data(""),
        page_with_data("{\"a\": \"unterminated"),
        page_with_data("[1, 2, {\"x\": [}]"),
        page_with_data(links_document(4).dump()),
    };
    for (const auto& body : cases) {
        SCOPED_TRACE(body);
        EXPECT_FALSE(page_data_page(body, "https://f/", "f"));
    }
}

// A feed wrapped in 100000 nested arrays must still be found, giving title, header and five links,
// which is seven blocks. Objects nested that deep with no stories give no page, and so do
// unbalanced brackets.
TEST(PageData, DeeplyNestedDocumentsNeitherCrashNorLoseTheirStories) {
    constexpr int depth = 100000;
    std::string nested_arrays = std::string(depth, '[') + links_document(5).dump() + std::string(depth, ']');
    const auto page = page_data_page(page_with_data(nested_arrays), "https://f/", "f");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->blocks.size(), 7u);

    std::string nested_objects;
    for (int i = 0; i < depth; ++i) nested_objects += "{\"k\":";
    nested_objects += "1" + std::string(depth, '}');
    EXPECT_FALSE(page_data_page(page_with_data(nested_objects), "https://f/", "f"));
    // Unbalanced: never parses, never crashes.
    EXPECT_FALSE(page_data_page(page_with_data(std::string(depth, '[')), "https://f/", "f"));
}

// json_value_url returns the value itself if it is a string. For an array it takes the first
// element only if that is a string, and for an object its "url" member only if that is a string.
// Every other case gives nothing: numbers, null, empty arrays and objects nested inside arrays.
TEST(PageData, JsonValueUrl) {
    struct Case {
        const char* value;
        std::optional<std::string> url;
    };
    const Case cases[] = {
        {R"("https://a/x.jpg")", "https://a/x.jpg"},
        {R"(["first", "second"])", "first"},
        {R"([])", std::nullopt},
        {R"([{"url":"nested"}])", std::nullopt},
        {R"({"url":"https://a/y.jpg","contentUrl":"other"})", "https://a/y.jpg"},
        {R"({"url":5})", std::nullopt},
        {R"(42)", std::nullopt},
        {R"(null)", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(json_value_url(json::parse(c.value)), c.url);
    }
}

}  // namespace
