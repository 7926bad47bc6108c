// The page cache: a memory budget, the pages used longest ago dropped first, no error pages.
#include "main/page_cache.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <string>
#include <utility>
#include <vector>

#include "graphics/canvas_fixture.h"
#include "graphics/layout.h"
#include "support/build_kind.h"
#include "web_engine/clone_page.h"
#include "web_engine/error_page.h"

namespace {

// A page of `text_bytes` bytes of text in one paragraph and as many in one laid-out line.
Page sized_page(const std::string& url, std::size_t text_bytes) {
    Page page;
    page.url = url;
    page.blocks.push_back(Block{std::string(text_bytes, 'a'), {}, {}, {}, false, false, BlockKind::Paragraph});
    DisplayLine line;
    line.text = std::string(text_bytes, 'b');
    page.lines.push_back(std::move(line));
    return page;
}

TEST(PageCache, CountsTextsBlocksAndLines) {
    const std::size_t empty = page_memory_bytes(Page{});
    EXPECT_GE(page_memory_bytes(sized_page("u", 1000)), empty + 2000 + sizeof(Block) + sizeof(DisplayLine));
    Page with_addresses = sized_page("u", 0);
    with_addresses.blocks[0].image_url = std::string(300, 'i');
    with_addresses.lines[0].link = std::string(500, 'l');
    EXPECT_GE(page_memory_bytes(with_addresses), page_memory_bytes(sized_page("u", 0)) + 800);
}

// Three pages fit; each step stores one page and names what must remain, oldest use dropped first.
TEST(PageCache, DropsThePagesUsedLongestAgoWhenANewOneWouldPassTheBudget) {
    const std::size_t one = page_memory_bytes(sized_page("x", 10000));
    PageCache cache(3 * one + one / 2);
    struct Step {
        std::string use;    // looked up before storing (empty: none)
        std::string store;  // stored
        std::vector<std::string> kept;
        std::vector<std::string> dropped;
    };
    const Step steps[] = {
        {"", "a", {"a"}, {}},
        {"", "b", {"a", "b"}, {}},
        {"", "c", {"a", "b", "c"}, {}},
        {"a", "d", {"a", "c", "d"}, {"b"}},  // a was used after b and c
        {"", "e", {"a", "d", "e"}, {"c"}},
        {"", "d", {"a", "d", "e"}, {}},      // replacing a key frees its old copy first
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.store);
        if (!s.use.empty()) {
            ASSERT_NE(cache.find(s.use), nullptr);
        }
        const Page* kept = cache.insert_or_assign(s.store, sized_page(s.store, 10000));
        EXPECT_EQ(kept, &cache.at(s.store));
        for (const auto& k : s.kept) EXPECT_EQ(cache.count(k), 1u) << k;
        for (const auto& k : s.dropped) EXPECT_EQ(cache.find(k), nullptr) << k;
        EXPECT_LE(cache.bytes(), cache.capacity());
        EXPECT_EQ(cache.bytes(), cache.size() * one);
    }
    cache.erase("a");
    cache.erase("missing");
    EXPECT_EQ(cache.bytes(), 2 * one);
}

TEST(PageCache, KeepsNeitherAPageOverTheBudgetNorTheErrorPage) {
    PageCache cache(page_memory_bytes(sized_page("x", 5000)));
    cache.insert_or_assign("small", sized_page("small", 100));
    EXPECT_EQ(cache.insert_or_assign("huge", sized_page("huge", 6000)), nullptr);
    EXPECT_EQ(cache.count("huge"), 0u);
    EXPECT_EQ(cache.count("small"), 1u);  // not emptied for a page that could never fit
    EXPECT_EQ(cache.insert_or_assign("small", error_page("small")), nullptr);
    EXPECT_EQ(cache.count("small"), 0u);  // the failed visit does not stand in for the page
    EXPECT_EQ(cache.bytes(), 0u);
    EXPECT_TRUE(cache.empty());
}

// What the budget counts is close to what a cached copy really takes from the heap, so 64 MB of
// counted pages is about 64 MB of memory.
TEST(PageCache, CountedBytesMatchTheHeapACopyTakes) {
    if (SANITIZED_BUILD) GTEST_SKIP() << "sanitizers replace the allocator";
    TestScreen screen(1024, 768);
    Page page;
    for (int i = 0; i < 3000; ++i) {
        page.blocks.push_back(Block{"Đoạn " + std::to_string(i) + ": người dùng máy chơi game cầm tay đọc báo mỗi "
                                    "ngày, trên đường đi làm và trong giờ nghỉ trưa.",
                                    i % 5 == 0 ? std::optional<std::string>("https://vnexpress.net/" + std::to_string(i))
                                               : std::nullopt,
                                    {}, {}, false, false, i % 5 == 0 ? BlockKind::Link : BlockKind::Paragraph});
    }
    layout_page(page, screen.canvas, 936, 768, 1.0f);
    auto in_use = [] {
        const struct mallinfo2 m = mallinfo2();
        return m.uordblks + m.hblkhd;  // small chunks and mapped ones
    };
    const std::size_t before = in_use();
    const Page copy = clone_page(page);
    const double taken = static_cast<double>(in_use() - before);
    const double counted = static_cast<double>(page_memory_bytes(copy));
    EXPECT_GT(counted, 0.6 * taken);
    EXPECT_LT(counted, 1.4 * taken);
}

}  // namespace
