// The page searches that run at memory speed against the plain searches they replaced, on texts
// that put matches at block edges, next to multi-byte characters and in upper case.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "web_engine/readers/page_meta.h"
#include "web_engine/text/html_search.h"
#include "web_engine/text/text_utils.h"

namespace {

std::vector<std::size_t> all_found(std::string_view hay, std::string_view needle) {
    std::vector<std::size_t> found;
    // Each search restarts one byte past the previous hit rather than past its end, so overlapping
    // matches are all listed: "aa" in "aaa" gives 0 and 1. The third argument of find_from is used
    // as the offset to start from.
    for (std::size_t at = find_from(hay, needle); at != NOT_FOUND; at = find_from(hay, needle, at + 1)) {
        found.push_back(at);
    }
    return found;
}

std::vector<std::size_t> all_found_plainly(std::string_view hay, std::string_view needle) {
    std::vector<std::size_t> found;
    for (std::size_t at = hay.find(needle); at != std::string_view::npos; at = hay.find(needle, at + 1)) {
        found.push_back(at);
    }
    return found;
}

// Texts of many lengths with the needle, its near misses and multi-byte characters scattered.
std::vector<std::string> texts_around(const std::string& needle) {
    // The needle with its last byte turned into '#', which agrees with it everywhere but the end,
    // so "<script" gives "<scrip#"; the needle must not be empty, since size() - 1 is taken.
    const std::string near_miss = needle.substr(0, needle.size() - 1) + "#";
    std::vector<std::string> texts;
    // Lengths 0, 7, ..., 147 and insert points every 5 bytes up to the length, so the needle lands
    // at the start, at the very end and at many offsets between.
    for (std::size_t length = 0; length <= 150; length += 7) {
        for (std::size_t at = 0; at <= length; at += 5) {
            std::string text;
            // The filler cycles one three-byte sequence and two 'x', and the resize cuts at
            // exactly the length, which can split that sequence: length 7 builds 8 bytes (3 + 1 +
            // 1 + 3) and keeps only two bytes of the last sequence.
            for (std::size_t k = 0; text.size() < length; ++k) text += (k % 3 == 0) ? "\xE1\xBB\x87" : "x";
            text.resize(length);
            text.insert(at, needle);
            texts.push_back(text);
            texts.push_back(near_miss + text + needle.substr(1));
        }
    }
    texts.push_back(needle + needle + needle);
    return texts;
}

TEST(PageSearch, FindFromFindsWhatAPlainSearchFinds) {
    const std::vector<std::string> needles = {
        "ab", "=\"", "<script", "class=\"story-body", "\xE1\xBB\x87x", "aaaaaaaaab", std::string(40, 'q'),
    };
    for (const std::string& needle : needles) {
        for (const std::string& text : texts_around(needle)) {
            ASSERT_EQ(all_found(text, needle), all_found_plainly(text, needle)) << needle << " in " << text;
        }
    }
    // Long runs that make a candidate of nearly every place, and the search that must give up on
    // them part-way: the answer stays the same.
    for (std::size_t run = 1; run <= 300; ++run) {
        // With one 'b', "aba" occurs only at run - 1, and "aaaaaaaaba" only at run - 8 once run
        // reaches 8; below that the expected list is empty.
        const std::string text = std::string(run, 'a') + "ba" + std::string(run % 40, 'a');
        ASSERT_EQ(all_found(text, "aba"), all_found_plainly(text, "aba")) << run;
        ASSERT_EQ(all_found(text, "aaaaaaaaba"), all_found_plainly(text, "aaaaaaaaba")) << run;
        // Every "aab" is a candidate for "abb" that fails, and the last one is followed by a match
        // one place on, wherever the search gives up.
        std::string repeats;
        for (std::size_t k = 0; k < run; ++k) repeats += "aab";
        repeats += "b" + std::string(run % 70, 'x');
        // The only "abb" starts one byte into the last "aab", at 3 * run - 2; for run 1 the text
        // is "aabb" and the answer is {1}.
        ASSERT_EQ(all_found(repeats, "abb"), all_found_plainly(repeats, "abb")) << run;
    }
    const std::string long_run = std::string(70000, 'a') + "b" + std::string(70000, 'a') + "ab";
    EXPECT_EQ(all_found(long_run, "aba"), all_found_plainly(long_run, "aba"));
    EXPECT_EQ(find_from("abc", "abcd"), NOT_FOUND);
    EXPECT_EQ(find_from("abcabc", "abc", 4), NOT_FOUND);
}

TEST(PageSearch, FirstMarkerHitIsTheFirstEntryFoundByPlainSearches) {
    // List order, not place in the text, decides the hit: for <div class="story"><div id="main">
    // the expected hit is index 1 at offset 24, though the marker at index 2 occurs at offset 5.
    constexpr std::array<std::string_view, 4> markers = {R"(class="story-body)", R"(id="main)",
                                                         R"(class="story)", R"(og:type" content="article")"};
    const std::vector<std::string> texts = {
        "",
        R"(<div class="story">)",
        R"(<div class="story"><div id="main">)",
        R"(<div id="main"><div class="story-body">)",
        R"(class="class="story-body)",
        R"(<meta property="og:type" content="article">)",
        R"(<p id="mainly">x</p>="="=")",
        R"(<div class="story-bod)",
        "\xE1\xBB\x87" R"(id="main)",
        std::string(61, 'x') + R"(id="main)",
        std::string(200, '=') + R"(class="story)" + std::string(200, '"'),
    };
    for (const std::string& text : texts) {
        std::optional<MarkerHit> plain;
        // Markers are tried in list order and the loop stops at the first that occurs anywhere,
        // keeping its index and its first offset.
        for (std::size_t k = 0; k < markers.size() && !plain; ++k) {
            const std::size_t at = text.find(markers[k]);
            if (at != std::string::npos) plain = MarkerHit{k, at};
        }
        const auto found = first_listed_marker(text, markers);
        ASSERT_EQ(found.has_value(), plain.has_value()) << text;
        if (found) {
            EXPECT_EQ(found->index, plain->index) << text;
            EXPECT_EQ(found->at, plain->at) << text;
        }
    }
}

// Script and style removal as first written: a tag-by-tag scan, ignoring ASCII case.
std::string strip_plainly(std::string_view html) {
    // Offsets found in the folded copy are applied to the original, which keeps its case and
    // non-ASCII bytes; this needs folding to keep every byte in place.
    const std::string lowered = fold_ascii(html);
    std::string out;
    std::size_t pos = 0;
    while (pos < html.size()) {
        const std::size_t script = lowered.find("<script", pos);
        const std::size_t style = lowered.find("<style", pos);
        // npos is the largest size_t, so the minimum is the nearer of the tags that occur, or npos
        // when neither does; "<script" also matches the start of "<Scripts".
        const std::size_t tag = std::min(script, style);
        if (tag == std::string::npos) {
            out += html.substr(pos);
            break;
        }
        out += html.substr(pos, tag - pos);
        const std::string_view close = tag == script ? "</script>" : "</style>";
        // The close is sought from the opening tag and only for its own kind: in
        // "<script><style></script>kept</style>also kept" the script ends at offset 24, so
        // "kept</style>also kept" remains.
        const std::size_t end = lowered.find(close, tag);
        if (end == std::string::npos) break;
        pos = end + close.size();
    }
    return out;
}

TEST(PageSearch, ScriptAndStyleRemovalInPlaceAndAsACopy) {
    const std::vector<std::string> pages = {
        "a<SCRIPT>x</Script>b<style>y",
        "<script><style></script>kept</style>also kept",
        "<Scripts src=x>y</SCRIPT>z<STYLE media=all>p{}</style >w</style>v",
        "Đà <script>if (a</b) {}</script>Nẵng<scr",
        "<style>a</script>b</style>c<script>",
        "<script>",
        "plain text",
        std::string(30, 'x') + "<script>" + std::string(30, 'y') + "</script>" + "\xC3\xA0",
    };
    for (const std::string& page : pages) {
        const std::string expected = strip_plainly(page);
        EXPECT_EQ(strip_scripts_styles(page), expected) << page;
        std::string html = page;
        std::string folded = fold_ascii(page);
        // The in-place form takes the folded copy as well and must leave it equal to the folded
        // result, so the two strings stay in step.
        strip_scripts_styles_in_place(html, folded);
        EXPECT_EQ(html, expected) << page;
        EXPECT_EQ(folded, fold_ascii(expected)) << page;
    }
}

// The meta tag search as first written: every occurrence examined by plain searches.
std::optional<std::string> meta_content_plainly(std::string_view html, const std::vector<std::string>& keys) {
    const std::string folded = fold_ascii(html);
    // Keys are tried in order, so a later key gives a value only when every earlier key gives
    // none, wherever they sit in the page.
    for (const std::string& key : keys) {
        for (std::size_t at = folded.find(fold_ascii(key)); at != std::string::npos;) {
            // A key at offset 0 has nothing before it, and at - 1 would wrap; with no '<' before
            // the key, the tag runs from the start of the text.
            const std::size_t lt = at == 0 ? std::string::npos : folded.rfind('<', at - 1);
            const std::size_t start = lt == std::string::npos ? 0 : lt;
            const std::size_t gt = folded.find('>', at);
            const std::size_t end = gt == std::string::npos ? html.size() : gt;
            const std::string_view tag = html.substr(start, end - start);
            const std::size_t attr = std::string_view(folded).substr(start, end - start).find("content=");
            // 8 is the length of "content="; the value counts only when a quote byte follows it,
            // and the same quote closes it, so content=bare is passed over and a later
            // content='Hai' is taken.
            if (attr != std::string::npos && attr + 8 < tag.size() && (tag[attr + 8] == '"' || tag[attr + 8] == '\'')) {
                const std::size_t close = tag.find(tag[attr + 8], attr + 9);
                if (close != std::string::npos) {
                    std::string value = clean_text(tag.substr(attr + 9, close - attr - 9));
                    if (!value.empty()) return value;
                }
            }
            if (gt == std::string::npos) break;
            // The search resumes past the tag's '>', so further keys inside the same tag are
            // skipped. In og:title>og:title content="late"> the first tag is just "og:title"; the
            // second occurrence has no '<' before it, so its tag spans the whole text and yields
            // "late".
            at = folded.find(fold_ascii(key), gt + 1);
        }
    }
    return std::nullopt;
}

TEST(PageSearch, MetaContentFindsWhatPlainSearchesFind) {
    const std::vector<std::string> pages = {
        R"(<META PROPERTY="OG:TITLE" CONTENT="Tiêu đề">)",
        R"(og:title content="no bracket before")",
        R"(<meta property="og:title" content=bare><meta property="og:title" content='Hai'>)",
        R"(<meta property="og:title" content=""><p>og:title</p><meta name="og:title" content="Ba">)",
        R"(<a<b og:title content="x" <meta content="y">)",
        R"(<meta property="og:title" content="never closed)",
        R"(<meta content="Đứng trước" property="og:title">)",
        R"(<meta name="description" content="  &amp;  "><meta name="twitter:title" content="T">)",
        R"(og:title>og:title content="late">)",
        std::string(100, '<') + R"(og:title content="after brackets">)",
    };
    const std::vector<std::string> keys = {"og:title", "twitter:title", "description"};
    for (const std::string& page : pages) {
        EXPECT_EQ(meta_content(page, keys), meta_content_plainly(page, keys)) << page;
    }
}

}  // namespace
