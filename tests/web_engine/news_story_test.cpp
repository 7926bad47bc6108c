#include "web_engine/sources/news_story.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "page_call.h"
#include "service_fixtures.h"
#include "support/fake_curl.h"
#include "web_engine/curl_process.h"
#include "web_engine/json_members.h"
#include "web_engine/fetch_page.h"
#include "web_engine/sources/google_page.h"
#include "web_engine/sources/news_story_id.h"
#include "web_engine/text/text_utils.h"

namespace {

// FakeCurl answers this exact address, and the newer-id flow must reach it as a POST carrying the
// form body.
const std::string DECODING_CALL = "https://news.google.com/_/DotsSplashUi/data/batchexecute";
// The address every decoding-answer fixture names; read_decoding_answer must return it exactly,
// and the flow must then fetch it.
const std::string PUBLISHER = "https://tuoitre.vn/gia-vang-mieng-sjc-lap-dinh-moi-20241209070000123.htm";
// Only the title of this page is checked, to prove the publisher page was the one read.
const std::string PUBLISHER_PAGE =
    "<html><head><title>Giá vàng miếng SJC lập đỉnh mới</title></head><body><article><p>Một</p><p>Hai</p>"
    "<p>Ba</p></article></body></html>";

// Turns each group of three bytes into four characters, six bits each, high bits first. For
// example, the bytes 0x08 0x13 0x22 make v = 0x081322, which splits into 2, 1, 12 and 34, giving
// "CBMi". That is why every story_id starts with "CBMi".
std::string base64url(const std::string& bytes) {
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) out += ALPHABET[(v >> shift) & 63];
    }
    // The last one or two bytes give two or three characters, with no '=' padding; one case below
    // appends "==" itself to test padding.
    const std::size_t left = bytes.size() - i;
    if (left > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (left == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += ALPHABET[(v >> 18) & 63];
        out += ALPHABET[(v >> 12) & 63];
        if (left == 2) out += ALPHABET[(v >> 6) & 63];
    }
    return out;
}

// Writes n seven bits at a time, low bits first, and sets the top bit on every byte but the last.
// For example, 227 gives 0xE3 then 0x01.
std::string varint(std::size_t n) {
    std::string out;
    while (n >= 0x80) {
        out += static_cast<char>((n & 0x7F) | 0x80);
        n >>= 7;
    }
    return out + static_cast<char>(n);
}

// An id as Google News writes it: field 4 (0x22) holds the string, after two fixed bytes.
std::string story_id(const std::string& text, const std::string& trailing = std::string("\xd2\x01\x00", 3)) {
    // The varint length tells a decoder where the text ends, so the trailing bytes stay outside
    // it. The trailing bytes are either the default three (built with an explicit length because
    // they hold a zero byte) or a second field in a case below.
    return base64url(std::string("\x08\x13\x22", 3) + varint(text.size()) + text + trailing);
}

// Used as the text of a newer-style id; decoding must give it back with is_address false.
const std::string TOKEN = "AU_yqLpTyGJMuHbEL31IeL2HPcHyGcFRl1SPnXNYvMIHa_2o76umfXfKm_r5kJP1VrT-1FJors_6ILi8IHn5kxsC7tVO";

// news_story_id must return the id segment only for the rss/articles, articles and read paths on
// the news.google.com host. It drops any query, fragment or trailing slash, and accepts http or no
// scheme. An empty id, other paths, other hosts, that host inside a path, or a prefix before the
// scheme all give nullopt.
TEST(NewsStoryId, OnlyStoryAddressesOfGoogleNews) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"https://news.google.com/rss/articles/CBMiAbc?oc=5", "CBMiAbc"},
        {"https://news.google.com/articles/CBMiAbc?hl=vi&gl=VN&ceid=VN%3Avi", "CBMiAbc"},
        {"https://news.google.com/read/CBMiAbc#x", "CBMiAbc"},
        {"http://news.google.com/rss/articles/CBMi_-9", "CBMi_-9"},
        {"news.google.com/rss/articles/CBMiAbc/", "CBMiAbc"},
        {"https://news.google.com/rss/articles/?oc=5", std::nullopt},
        {"https://news.google.com/rss/search?q=ph%E1%BB%9F&hl=vi", std::nullopt},
        {"https://news.google.com/home?hl=vi", std::nullopt},
        {"https://www.google.com/articles/CBMiAbc", std::nullopt},
        {"https://evil.vn/news.google.com/rss/articles/CBMiAbc", std::nullopt},
        {"search:https://news.google.com/rss/articles/CBMiAbc", std::nullopt},
    };
    // Streaming the url names the failing case in the test output.
    for (const auto& [url, id] : cases) EXPECT_EQ(news_story_id(url), id) << url;
}

TEST(NewsStoryId, OlderIdsCarryTheAddressNewerOnesAToken) {
    // The address is 22 + 200 + 5 = 227 bytes long, and varint(227) needs the two bytes 0xE3 0x01,
    // so this case exercises a multi-byte length.
    const std::string long_address = "https://vnexpress.net/" + std::string(200, 'a') + ".html";  // two-byte length
    const std::string amp = "https://vnexpress.net/amp/a.html";
    struct Case {
        std::string id;
        std::optional<std::string> text;
        bool is_address;
    };
    // The third case appends a second field holding an amp address, and only the first field's
    // text must come back. The fourth case ends right after the text and adds "==" padding. The
    // failing cases cover: an id cut mid-text; a non-base64url string; standard base64 '+' and
    // '/'; one character; an empty id; field tag 0x23 instead of 0x22; a zero length; a length
    // whose varint runs six bytes past the data; control bytes in the text; and a token holding a
    // blank.
    const Case cases[] = {
        {story_id("https://vnexpress.net/a.html"), "https://vnexpress.net/a.html", true},
        {story_id(long_address), long_address, true},
        {story_id("https://x.vn/b", "\xd2\x01" + varint(amp.size()) + amp), "https://x.vn/b", true},
        {story_id("https://x.vn/c", "") + "==", "https://x.vn/c", true},
        {story_id(TOKEN), TOKEN, false},
        // Cut, not base64url, or not the shape of a story id.
        {story_id("https://vnexpress.net/a.html").substr(0, 20), std::nullopt, false},
        {"CBMimAFBVV95cUxNd2V4cGFuZC1waG8taGFub2k", std::nullopt, false},
        {"CBMi$$$", std::nullopt, false},
        {"CBMi+/9a", std::nullopt, false},
        {"C", std::nullopt, false},
        {"", std::nullopt, false},
        {base64url("\x08\x13\x23\x05https"), std::nullopt, false},
        {base64url(std::string("\x08\x13\x22\x00", 4)), std::nullopt, false},
        {base64url("\x08\x13\x22\xff\xff\xff\xff\xff\x01"), std::nullopt, false},
        {story_id("\x01\x02<script>"), std::nullopt, false},
        {story_id("AU_yqL abc"), std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto content = decode_story_id(c.id);
        // Asserting here makes the dereferences below run only when both sides agree that a value
        // exists.
        ASSERT_EQ(content.has_value(), c.text.has_value()) << c.id;
        if (!content) continue;
        EXPECT_EQ(content->text, *c.text);
        EXPECT_EQ(content->is_address, c.is_address) << c.id;
    }
}

// The real page yields the signature from data-n-a-sg and the timestamp from data-n-a-ts. The
// pages in the loop must all fail: one attribute missing, an empty signature, a timestamp holding
// a letter, an unclosed attribute value, a blank in the signature, or a non-ASCII signature.
TEST(NewsStory, ReadsTheSignatureOfARealStoryPage) {
    const auto signed_by = read_story_signature(service_fixture("google_news_article_page.html"));
    ASSERT_TRUE(signed_by.has_value());
    EXPECT_EQ(signed_by->signature, "AZ5r3eR5cGh1b3lkZk9aX1NnR2pHbmYzaG5aV3c");
    EXPECT_EQ(signed_by->timestamp, "1733732465");
    for (const std::string& page : {
             std::string("<div data-n-a-sg=\"S\"></div>"),
             std::string("<div data-n-a-ts=\"1\"></div>"),
             std::string("<div data-n-a-sg=\"\" data-n-a-ts=\"1\"></div>"),
             std::string("<div data-n-a-sg=\"S\" data-n-a-ts=\"17x\"></div>"),
             std::string("<div data-n-a-sg=\"S\" data-n-a-ts=\"1"),
             std::string("<div data-n-a-sg=\"a b\" data-n-a-ts=\"1\"></div>"),
             std::string("<div data-n-a-sg=\"\xc3\xa0\" data-n-a-ts=\"1\"></div>"),
         }) {
        EXPECT_FALSE(read_story_signature(page).has_value()) << page;
    }
}

TEST(NewsStory, DecodingCallCarriesIdTimeAndSignature) {
    // The signature holds a quote and a backslash to check that both layers of escaping are
    // applied.
    const std::string body = story_decoding_body("CBMiXyz", StorySignature{"AZ5r3e\"x\\y", "1733732465"});
    ASSERT_TRUE(body.starts_with("f.req="));
    // The body is the form field f.req with URL-encoded JSON. The outer array's envelope holds the
    // call name "Fbv4je", an inner JSON string and "generic".
    const auto call = parse_json_answer(url_decode(body.substr(6)));
    ASSERT_TRUE(call.has_value());
    const auto& envelope = (*call)[0][0];
    EXPECT_EQ(envelope[0], "Fbv4je");
    EXPECT_EQ(envelope[3], "generic");
    // The inner request is itself JSON text: "garturlreq", the id at index 2, the timestamp as a
    // number (not a string) at index 3, and the signature at index 4.
    const auto request = parse_json_answer(envelope[1].get<std::string>());
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ((*request)[0], "garturlreq");
    EXPECT_EQ((*request)[2], "CBMiXyz");
    EXPECT_EQ((*request)[3], 1733732465);
    EXPECT_EQ((*request)[4], "AZ5r3e\"x\\y");
    // Byte for byte the call Google's own page makes.
    EXPECT_EQ(url_decode(body.substr(6)),
              R"([[["Fbv4je","[\"garturlreq\",[[\"X\",\"X\",[\"X\",\"X\"],null,null,1,1,\"US:en\",null,1,null,null,null,)"
              R"(null,null,0,1],\"X\",\"X\",1,[1,1,1],1,1,null,0,0,null,0],\"CBMiXyz\",1733732465,)"
              R"(\"AZ5r3e\\\"x\\\\y\"]",null,"generic"]]])");
    // Re-encoding the decoded text must give the body back unchanged, so the body uses
    // url_encode's exact escaping.
    EXPECT_EQ(body, "f.req=" + url_encode(url_decode(body.substr(6))));
}

// Google lays the same rows out in several ways; every layout names the publisher.
const std::string DECODING_LAYOUTS[] = {
    "google_news_decoding_answer.txt",
    "google_news_decoding_answer_one_line.txt",
    "google_news_decoding_answer_lines.txt",
    "google_news_decoding_answer_chunks.txt",
};

// Every fixture layout must give PUBLISHER, and so must the hand-built answers. The answer must
// start with ")]}'" and hold a "wrb.fr" row for "Fbv4je" whose payload parses as JSON with an
// address after "garturlres". The bad answers must all give nullopt: empty, HTML, no prefix, an
// error row, a null payload, no address, a non-JSON payload, a cut payload, an address that looks
// like a curl option, a file address, a Google address with a blank, or another call name.
TEST(NewsStory, ReadsTheAddressFromARealDecodingAnswer) {
    for (const std::string& layout : DECODING_LAYOUTS) {
        EXPECT_EQ(read_decoding_answer(service_fixture(layout)), PUBLISHER) << layout;
    }
    const std::string row =
        "[\"wrb.fr\",\"Fbv4je\",\"[\\\"garturlres\\\",\\\"https://x.vn/a\\\",1]\",null,null,null,\"generic\"]";
    const std::pair<std::string, std::string> found[] = {
        // The answering row after others, alone, or one list further in.
        {")]}'\n\n[[\"di\",3]\n," + row + "\n]", "https://x.vn/a"},
        {")]}'\n" + row, "https://x.vn/a"},
        {")]}'\n\n[[[\"di\",3]],[" + row + "]]", "https://x.vn/a"},
        // A length that counts something other than bytes: the rows are read line by line.
        {")]}'\n\n12\n[" + row + "]\n25\n[[\"e\",4,null,null,643]]\n", "https://x.vn/a"},
        // The address is the string next to "garturlres", wherever that stands in the payload.
        {")]}'\n\n[[\"wrb.fr\",\"Fbv4je\",\"[1,\\\"garturlres\\\",\\\"https://x.vn/b\\\"]\"]]", "https://x.vn/b"},
    };
    for (const auto& [answer, address] : found) EXPECT_EQ(read_decoding_answer(answer), address) << answer;
    const std::string row_start = ")]}'\n\n120\n[[\"wrb.fr\",\"Fbv4je\",\"[\\\"garturlres\\\",\\\"";
    const std::string bad[] = {
        "",
        "<!doctype html><html>Sorry…</html>",
        "[[\"wrb.fr\",\"Fbv4je\",\"[\\\"garturlres\\\",\\\"https://x.vn/\\\",1]\"]]",  // no ")]}'" first
        ")]}'\n\n25\n[[\"e\",4,null,null,140]]\n",
        ")]}'\n\n80\n[[\"wrb.fr\",\"Fbv4je\",null,null,null,[3],\"generic\"],[\"di\",20]]\n",
        ")]}'\n\n80\n[[\"wrb.fr\",\"Fbv4je\",\"[\\\"garturlres\\\"]\",null,null,null,\"generic\"]]\n",
        ")]}'\n\n80\n[[\"wrb.fr\",\"Fbv4je\",\"not json\",null,null,null,\"generic\"]]\n",
        ")]}'\n\n80\n[[\"wrb.fr\",\"Fbv4je\",\"[\\\"garturlres\\\",\\\"https://x.vn\\\"",
        row_start + "-o/tmp/x\\\",1]\",null,null,null,\"generic\"]]\n",
        row_start + "file:///etc/passwd\\\",1]\",null,null,null,\"generic\"]]\n",
        row_start + "https://news.google.com/rss/articles/CBMi x\\\",1]\",null,null,null,\"generic\"]]\n",
        ")]}'\n\n80\n[[\"wrb.fr\",\"XYZ\",\"[\\\"garturlres\\\",\\\"https://x.vn/\\\",1]\",null,null,null,\"generic\"]]\n",
    };
    for (const std::string& answer : bad) EXPECT_FALSE(read_decoding_answer(answer).has_value()) << answer;
}

// An older id must cost exactly one call, straight to the address inside the id, with nothing sent
// to Google.
TEST(NewsStory, OlderIdOpensThePublisherWithoutAskingGoogle) {
    FakeCurl curl;
    curl.respond("https://vnexpress.net/pho-ha-noi.html", PUBLISHER_PAGE);
    const std::string link =
        "https://news.google.com/rss/articles/" + story_id("https://vnexpress.net/pho-ha-noi.html") + "?oc=5";
    const Page page = fetch_page(link);
    const auto calls = curl.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], page_call("https://vnexpress.net/pho-ha-noi.html"));
    EXPECT_EQ(page.url, "https://vnexpress.net/pho-ha-noi.html");
    EXPECT_EQ(page.title, "Giá vàng miếng SJC lập đỉnh mới");
}

// A story of a real search feed: its page at Google, the decoding call, then the publisher.
void newer_id_opens_the_publisher(const std::string& decoding_answer) {
    FakeCurl curl;
    curl.respond_containing("news.google.com/rss/search", service_fixture("google_news_story_links.rss"));
    curl.respond_containing("news.google.com/rss/articles/", service_fixture("google_news_article_page.html"));
    curl.respond(DECODING_CALL, decoding_answer);
    curl.respond(PUBLISHER, PUBLISHER_PAGE);
    const Page results = google_search_page("giá vàng");
    std::string link;
    for (const Block& block : results.blocks) {
        if (block.link && block.link->starts_with("https://news.google.com/")) {
            link = *block.link;
            break;
        }
    }
    ASSERT_FALSE(link.empty());
    const std::string id = link.substr(37, link.find('?') - 37);
    // Calls made by the search are counted first, so only the three calls made by fetch_page are
    // checked.
    const std::size_t before = curl.calls().size();

    const Page page = fetch_page(link);
    const auto calls = curl.calls();
    ASSERT_EQ(calls.size(), before + 3);
    // The story page is requested with the id and the query hl=vi&gl=VN&ceid=VN:vi, whatever query
    // the link carried.
    EXPECT_EQ(calls[before], page_call("https://news.google.com/rss/articles/" + id + "?hl=vi&gl=VN&ceid=VN:vi"));
    // The POST is the plain page call plus --data-raw and the body. The body is built from the
    // same signature and timestamp the story-page test reads from the fixture.
    std::vector<std::string> post = page_call(DECODING_CALL);
    post.push_back("--data-raw");
    post.push_back(story_decoding_body(id, StorySignature{"AZ5r3eR5cGh1b3lkZk9aX1NnR2pHbmYzaG5aV3c", "1733732465"}));
    EXPECT_EQ(calls[before + 1], post);
    EXPECT_EQ(calls[before + 2], page_call(PUBLISHER));
    EXPECT_EQ(page.url, PUBLISHER);
    EXPECT_EQ(page.title, "Giá vàng miếng SJC lập đỉnh mới");
}

// The same for each layout of the decoding answer.
TEST(NewsStory, NewerIdAsksGoogleTwiceThenOpensThePublisher) {
    for (const std::string& layout : DECODING_LAYOUTS) {
        // SCOPED_TRACE names the layout on any failure inside the helper.
        SCOPED_TRACE(layout);
        newer_id_opens_the_publisher(service_fixture(layout));
    }
}

// Every case must stop on the error page. google_calls is 0 when the id is rejected before any
// request, 1 when the story page fails or gives no signature, and 2 when the decoding call fails
// or its answer is refused. In the 10 MB cases the real content comes after ten mebibytes of
// filler.
TEST(NewsStory, UnresolvableStoriesEndOnTheErrorPageNeverASearch) {
    const std::string link = "https://news.google.com/rss/articles/" + story_id(TOKEN) + "?oc=5";
    const std::string story_page = service_fixture("google_news_article_page.html");
    const std::string answer = service_fixture("google_news_decoding_answer.txt");
    struct Case {
        std::string name;
        std::string link;
        std::optional<std::string> page;  // none: the request fails (exit 28, time-out)
        std::optional<std::string> decoding;
        std::size_t google_calls;
    };
    const Case cases[] = {
        {"cut id", "https://news.google.com/rss/articles/CBMimAFBVV95cUxNd2V4cGFuZC1waG8taGFub2k?oc=5", story_page,
         answer, 0},
        {"not base64", "https://news.google.com/rss/articles/CBMi%24%24?oc=5", story_page, answer, 0},
        {"garbage id", "https://news.google.com/read/" + story_id("\x7f\x01zz"), story_page, answer, 0},
        {"old id naming a file", "https://news.google.com/articles/" + story_id("https:/etc/passwd"), story_page,
         answer, 0},
        {"page timed out", link, std::nullopt, answer, 1},
        {"no attributes", link, "<html><body>Google News</body></html>", answer, 1},
        {"10 MB page", link, std::string(10u << 20, 'x') + story_page, answer, 1},
        {"decoding timed out", link, story_page, std::nullopt, 2},
        {"decoding answer changed", link, story_page, ")]}'\n\n25\n[[\"e\",4,null,null,140]]\n", 2},
        {"decoding answer an option", link, story_page,
         ")]}'\n\n9\n[[\"wrb.fr\",\"Fbv4je\",\"[\\\"garturlres\\\",\\\"--output=/tmp/x\\\",1]\"]]\n", 2},
        {"10 MB decoding answer", link, story_page, answer + std::string(10u << 20, ' '), 2},
    };
    // Each case gets a fresh FakeCurl, so its call list holds only that case's requests.
    for (const Case& c : cases) {
        FakeCurl curl;
        // A missing page or answer is served as an empty body with exit code 28.
        if (c.page) curl.respond_containing("news.google.com/rss/articles/", *c.page);
        else curl.respond_containing("news.google.com/rss/articles/", "", 28);
        if (c.decoding) curl.respond(DECODING_CALL, *c.decoding);
        else curl.respond(DECODING_CALL, "", 28);
        // The publisher is answered in every case, so a stray request for it would succeed and be
        // caught by the check below.
        curl.respond(PUBLISHER, PUBLISHER_PAGE);

        const Page page = fetch_page(c.link);
        const auto calls = curl.calls();
        ASSERT_EQ(calls.size(), c.google_calls) << c.name;  // nothing after the failure
        // The last argument of a call is its address or posted body, so no call may have ended at
        // the publisher.
        for (const auto& call : calls) EXPECT_NE(call.back(), PUBLISHER) << c.name;
        EXPECT_EQ(page.url, "via://" + c.link) << c.name;
        ASSERT_EQ(page.blocks.size(), 8u) << c.name;
        // The third of the eight blocks holds a Vietnamese message that quotes the link word for
        // word.
        EXPECT_EQ(page.blocks[2].text, "Không thể xác định địa chỉ gốc của bài báo từ liên kết Google Tin tức '" +
                                           c.link +
                                           "'. Định dạng liên kết có thể đã thay đổi, hoặc máy chủ không phản hồi.")
            << c.name;
    }
}

}  // namespace
