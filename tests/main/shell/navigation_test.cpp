// Navigation, history and the page cache, with page loads answered by the fake curl.
#include "main/shell/navigation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "graphics/layout.h"
#include "main/shell/shell_fixture.h"
#include "support/fake_curl.h"
#include "web_engine/service_fixtures.h"
#include "web_engine/sources/download_preparation.h"
#include "web_engine/sources/duckduckgo_page.h"
#include "web_engine/text_bounds.h"

namespace {

std::string article(const std::string& title) {
    return "<html><head><title>" + title + "</title></head><body><article><h1>" + title +
           "</h1><p>First paragraph of a story long enough to be read as an article by the reader, with "
           "several words in it so that it counts as real text and not as a stray label.</p><p>Second "
           "paragraph with more words, also long enough to stay in the article after cleaning.</p>"
           "<a href=\"/next\">Next story</a></article></body></html>";
}

// Shows `page` as if it had been requested under `key`.
void show(ShellRig& rig, Page page, const std::string& key) {
    layout_page(page, rig.screen.canvas, rig.shell.layout_width, rig.shell.height, rig.app.font_scale);
    show_page(rig.app, std::move(page), key);
}

TEST(Navigation, UncachedAddressLoadsInTheBackgroundAndIsCachedUnderTheRequest) {
    FakeCurl curl;
    curl.respond("https://site.example/story", article("Câu chuyện"));
    ShellRig rig;
    rig.pass();
    navigate_to("https://site.example/story", rig.app, rig.shell.pending);
    EXPECT_TRUE(rig.app.loading);
    ASSERT_TRUE(rig.shell.pending);
    EXPECT_EQ(rig.shell.pending->url, "https://site.example/story");
    EXPECT_EQ(rig.app.screen, Screen::Home);  // stays up under the loading box
    EXPECT_EQ(rig.app.history, std::vector<std::string>{"https://site.example/story"});
    ASSERT_TRUE(rig.finish_load());
    ASSERT_TRUE(rig.app.page);
    EXPECT_EQ(rig.app.screen, Screen::Page);
    EXPECT_FALSE(rig.app.loading);
    EXPECT_NE(rig.app.page->title.find("Câu chuyện"), std::string::npos);
    EXPECT_TRUE(rig.app.page_cache.count("https://site.example/story"));
    EXPECT_EQ(curl.calls().size(), 1u);
}

TEST(Navigation, HistoryAndCacheRules) {
    ShellRig rig;
    show(rig, test_page("https://a.example/"), "https://a.example/");
    rig.app.history = {"https://a.example/"};
    rig.app.page->scroll = 120;
    rig.app.page_cache.insert_or_assign("https://b.example/", test_page("https://b.example/"));

    // A cached address is shown at once; the page left is cached under its own url field.
    navigate_to("https://b.example/", rig.app, rig.shell.pending);
    EXPECT_FALSE(rig.shell.pending);
    EXPECT_EQ(rig.app.page->url, "https://b.example/");
    EXPECT_EQ(rig.app.page_key, "https://b.example/");
    EXPECT_EQ(rig.app.page_cache.at("https://a.example/").scroll, 120);

    // The same address again pushes nothing; a link to the page itself shows a copy with its scroll.
    rig.app.page->scroll = 33;
    navigate_to("https://b.example/", rig.app, rig.shell.pending);
    EXPECT_EQ(rig.app.history, (std::vector<std::string>{"https://a.example/", "https://b.example/"}));
    EXPECT_EQ(rig.app.page->scroll, 33);

    // An older entry reached again stands twice.
    navigate_to("https://a.example/", rig.app, rig.shell.pending);
    EXPECT_EQ(rig.app.history,
              (std::vector<std::string>{"https://a.example/", "https://b.example/", "https://a.example/"}));
    EXPECT_EQ(rig.app.page->scroll, 120);

    // Back restores the cached copy's scroll; the page left by Back is not cached again.
    rig.app.page->scroll = 77;
    go_back(rig.app, rig.shell.pending);
    EXPECT_EQ(rig.app.page->url, "https://b.example/");
    EXPECT_EQ(rig.app.page->scroll, 33);
    EXPECT_EQ(rig.app.page_cache.at("https://a.example/").scroll, 120);
    go_back(rig.app, rig.shell.pending);
    EXPECT_EQ(rig.app.page->url, "https://a.example/");
    EXPECT_EQ(rig.app.history, std::vector<std::string>{"https://a.example/"});

    // One entry left: Back clears the history and shows home, keeping the page.
    go_back(rig.app, rig.shell.pending);
    EXPECT_TRUE(rig.app.history.empty());
    EXPECT_EQ(rig.app.screen, Screen::Home);
    ASSERT_TRUE(rig.app.page);
    go_back(rig.app, rig.shell.pending);
    EXPECT_EQ(rig.app.screen, Screen::Home);
}

TEST(Navigation, BackWhileLoadingCancelsOnlyTheLoad) {
    FakeCurl curl;
    curl.add({"https://slow.example/", article("Slow"), 0, 30, false, ""});
    curl.respond("https://b.example/", article("Bee"));
    ShellRig rig;
    show(rig, test_page("https://a.example/"), "https://a.example/");
    rig.app.history = {"https://a.example/"};
    rig.app.page_cache.insert_or_assign("https://a.example/", test_page("https://a.example/"));
    navigate_to("https://slow.example/", rig.app, rig.shell.pending);
    rig.app.screen = Screen::Downloads;
    go_back(rig.app, rig.shell.pending);
    EXPECT_FALSE(rig.shell.pending);
    EXPECT_FALSE(rig.app.loading);
    EXPECT_EQ(rig.app.screen, Screen::Page);
    EXPECT_EQ(rig.app.history.back(), "https://slow.example/");
    // The load stops at once: its thread does not wait out the slow curl.
    const auto cancelled = std::chrono::steady_clock::now();
    ASSERT_TRUE(rig.settle([] { return page_loads_running() == 0; }));
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, std::chrono::seconds(2));
    rig.pass();
    EXPECT_EQ(rig.app.page->url, "https://a.example/");  // the cancelled page never shows
    EXPECT_FALSE(rig.app.page_cache.count("https://slow.example/"));

    go_back(rig.app, rig.shell.pending);  // now to the entry before the cancelled one
    EXPECT_EQ(rig.app.history, std::vector<std::string>{"https://a.example/"});
    EXPECT_EQ(rig.app.page->url, "https://a.example/");

    // Back to an entry that has no cached copy loads it again.
    rig.app.history = {"https://b.example/", "https://a.example/"};
    go_back(rig.app, rig.shell.pending);
    ASSERT_TRUE(rig.shell.pending);
    EXPECT_EQ(rig.shell.pending->url, "https://b.example/");
    EXPECT_EQ(rig.app.history, std::vector<std::string>{"https://b.example/"});
    ASSERT_TRUE(rig.finish_load());
    EXPECT_EQ(rig.app.page_key, "https://b.example/");
}

TEST(Navigation, ANewLoadReplacesThePendingOneAndACacheHitDropsIt) {
    FakeCurl curl;
    curl.add({"https://first.example/", article("First"), 0, 30, false, ""});
    curl.respond("https://second.example/", article("Second"));
    ShellRig rig;
    const auto start = std::chrono::steady_clock::now();
    navigate_to("https://first.example/", rig.app, rig.shell.pending);
    ASSERT_TRUE(wait_for_curl_calls(curl, 1));
    navigate_to("https://second.example/", rig.app, rig.shell.pending);
    ASSERT_TRUE(rig.finish_load());
    // The replaced load's curl was stopped: the second page did not wait for it to give up.
    EXPECT_TRUE(rig.settle([] { return page_loads_running() == 0; }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    rig.pass();
    EXPECT_EQ(rig.app.page_key, "https://second.example/");
    EXPECT_FALSE(rig.app.page_cache.count("https://first.example/"));

    rig.app.page_cache.insert_or_assign("https://c.example/", test_page("https://c.example/"));
    navigate_to("https://first.example/", rig.app, rig.shell.pending);
    navigate_to("https://c.example/", rig.app, rig.shell.pending);
    EXPECT_FALSE(rig.shell.pending);
    EXPECT_FALSE(rig.app.loading);
    EXPECT_EQ(rig.app.page_key, "https://c.example/");
    EXPECT_TRUE(rig.settle([] { return page_loads_running() == 0; }));
}

// A page whose url field differs from the requested address is cached under the requested one
// alone, both when it arrives and when it is left; Back finds it there, as the history holds it.
TEST(Navigation, CompletedAddressIsCachedUnderTheRequestedOne) {
    FakeCurl curl;
    curl.respond("https://site.example/x", article("Story"));
    ShellRig rig;
    navigate_to("site.example/x", rig.app, rig.shell.pending);
    ASSERT_TRUE(rig.finish_load());
    const std::string own_url = rig.app.page->url;
    ASSERT_NE(own_url, "site.example/x");
    rig.app.page->scroll = 40;
    rig.app.page_cache.insert_or_assign("https://b.example/", test_page("https://b.example/"));
    navigate_to("https://b.example/", rig.app, rig.shell.pending);
    EXPECT_TRUE(rig.app.page_cache.count("site.example/x"));
    EXPECT_FALSE(rig.app.page_cache.count(own_url));
    go_back(rig.app, rig.shell.pending);
    EXPECT_EQ(rig.app.page_key, "site.example/x");
    EXPECT_EQ(rig.app.page->scroll, 40);  // the copy made when it was left
    EXPECT_FALSE(rig.shell.pending);
}

// A page left while one of its pictures was being fetched keeps the request in its cached copy:
// the fetch is called off and its late result dropped, and shown again the page fetches the
// picture anew, showing it as loading meanwhile.
TEST(Navigation, PageLeftWhileAPictureLoadsFetchesItAgainWhenShownAgain) {
    FakeCurl curl;
    curl.respond("https://img.example/a.jpg", "", 22);  // no file left in /tmp
    ShellRig rig;
    Page page = test_page("https://a.example/", 3);
    const std::size_t image = add_image(page, "https://img.example/a.jpg");
    page.blocks[image].image_requested = true;
    show(rig, std::move(page), "https://a.example/");
    const std::uint64_t fetch = begin_picture_fetch(rig.shell, image).job;  // under way
    rig.pass();
    auto loading = [&rig] {
        return std::any_of(rig.app.page->lines.begin(), rig.app.page->lines.end(),
                           [](const DisplayLine& l) { return l.image_loading; });
    };
    ASSERT_TRUE(loading());
    rig.app.history = {"https://a.example/"};
    rig.app.page_cache.insert_or_assign("https://b.example/", test_page("https://b.example/"));
    navigate_to("https://b.example/", rig.app, rig.shell.pending);
    rig.pass();
    EXPECT_TRUE(rig.shell.picture_work.empty());
    ImageResult late{image, "/tmp/late.jpg", "https://a.example/"};
    late.job = fetch;
    rig.channels.loop.image_sender.send(std::move(late));
    rig.pass();
    EXPECT_EQ(rig.app.page_key, "https://b.example/");
    EXPECT_EQ(rig.app.page->blocks.size(), 41u);  // b's blocks were not touched

    go_back(rig.app, rig.shell.pending);
    EXPECT_TRUE(rig.app.page->blocks[image].image_requested);
    EXPECT_FALSE(rig.app.page->blocks[image].image_loaded);
    EXPECT_TRUE(loading());
    EXPECT_TRUE(curl.calls().empty());
    rig.pass();
    ASSERT_EQ(rig.shell.picture_work.size(), 1u);
    EXPECT_EQ(rig.shell.picture_work[0].block_index, image);
    ASSERT_TRUE(rig.settle([&rig, image] { return !rig.app.page->blocks[image].image_requested; }));
    EXPECT_EQ(rig.app.page->blocks[image].text, "Picture (Không thể tải ảnh)");  // the fetch ran, and failed
    EXPECT_FALSE(rig.app.page->blocks[image].local_path);
    ASSERT_EQ(curl.calls().size(), 1u);
    EXPECT_EQ(curl.calls()[0].back(), "https://img.example/a.jpg");
}

// Addresses that look like curl options never reach curl as one.
TEST(Navigation, DashLeadingAddressIsRefusedBeforeCurl) {
    FakeCurl curl;
    ShellRig rig;
    navigate_to("-o/tmp/nimbra-owned", rig.app, rig.shell.pending);
    ASSERT_TRUE(rig.finish_load());
    ASSERT_TRUE(rig.app.page);
    for (const auto& call : curl.calls()) {
        for (const auto& arg : call) EXPECT_NE(arg.rfind("-o/tmp", 0), 0u) << arg;
    }
    struct stat st;
    EXPECT_NE(stat("/tmp/nimbra-owned", &st), 0);
}

}  // namespace

namespace {

// A load that never answers does not hold the exit: MENU ends the loop while its worker still
// runs, and the page it may send later goes nowhere.
TEST(Navigation, LoadThatNeverAnswersDoesNotHoldTheExit) {
    FakeCurl curl;
    curl.add({"https://stuck.example/", "<html></html>", 0, 3.0, false, ""});
    ShellRig rig;
    navigate_to("https://stuck.example/", rig.app, rig.shell.pending);
    const auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    rig.press({Button::Menu});
    EXPECT_FALSE(rig.pass());
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(rig.shell.pending);  // abandoned, not waited for
    rig.shell.pending.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(rig.settle([] { return page_loads_running() == 0; }));
}

}  // namespace

namespace {

// A download address opens the download dialog and changes nothing else, also while a page loads.
TEST(Navigation, DownloadAddressOpensTheDialogAndLeavesTheRestAlone) {
    if (!is_downloadable_url("dl:https://files.example/game.zip")) GTEST_SKIP() << "download preparation not built in";
    ShellRig rig;
    auto [sender, receiver] = make_channel<Page>();
    rig.shell.pending = PendingFetch{"https://slow.example/", std::move(receiver)};
    rig.app.loading = true;
    rig.app.history = {"https://slow.example/"};
    testing::internal::CaptureStderr();
    navigate_to("dl:https://files.example/game.zip", rig.app, rig.shell.pending);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Native] Intercepted downloadable file URL: dl:https://files.example/game.zip\n");
    ASSERT_TRUE(rig.app.download_request);
    EXPECT_EQ(rig.app.download_request->url, "https://files.example/game.zip");
    EXPECT_EQ(rig.app.history, std::vector<std::string>{"https://slow.example/"});
    EXPECT_TRUE(rig.app.page_cache.empty());
    EXPECT_TRUE(rig.app.loading);
    ASSERT_TRUE(rig.shell.pending);  // the load goes on and its page is shown when it comes
    sender.send(test_page("https://slow.example/"));
    rig.pass();
    EXPECT_EQ(rig.app.screen, Screen::Page);
    EXPECT_TRUE(rig.app.download_request);
}

// A search answers with redirect links: a story opens with one request to its own address, a
// file opens the download dialog without any request.
TEST(Navigation, WebResultsOpenTheirPageOrTheDownloadDialog) {
    const std::string story = "https://vnexpress.net/gia-vang-hom-nay-4826511.html?utm_source=ddg&utm_medium=web";
    FakeCurl curl;
    curl.respond("https://lite.duckduckgo.com/lite/", service_fixture("ddg_lite_redirects.html"));
    curl.respond(story, article("Giá vàng hôm nay"));
    const Page results = duckduckgo_page("giá vàng hôm nay");
    ASSERT_GE(results.blocks.size(), 8u);
    ShellRig rig;
    show(rig, results, results.url);

    navigate_to(*results.blocks[2].link, rig.app, rig.shell.pending);
    ASSERT_TRUE(rig.finish_load());
    ASSERT_TRUE(rig.app.page);
    EXPECT_EQ(rig.app.page->url, story);
    auto calls = curl.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].back(), story);

    testing::internal::CaptureStderr();
    navigate_to(*results.blocks[6].link, rig.app, rig.shell.pending);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(rig.app.download_request);
    EXPECT_EQ(rig.app.download_request->url, "https://sjc.com.vn/upload/bang-gia-vang-2024.pdf");
    EXPECT_EQ(curl.calls().size(), 2u);
}

}  // namespace

namespace {

// Lets every load thread a test started end before its fake curl goes away, so that later tests
// find all load threads free.
bool wait_for_load_threads(ShellRig& rig) {
    return rig.settle([] { return page_loads_running() == 0; });
}

// Presses and repeats on the address being loaded start nothing; it arrives once.
TEST(Navigation, OpeningTheAddressBeingLoadedStartsNothing) {
    FakeCurl curl;
    curl.add({"https://slow.example/", article("Slow"), 0, 0.3, false, ""});
    ShellRig rig;
    ASSERT_TRUE(wait_for_load_threads(rig));
    show(rig, test_page("https://a.example/"), "https://a.example/");
    rig.app.history = {"https://a.example/"};
    for (int i = 0; i < 50; ++i) navigate_to("https://slow.example/", rig.app, rig.shell.pending);
    EXPECT_EQ(rig.app.history, (std::vector<std::string>{"https://a.example/", "https://slow.example/"}));
    EXPECT_EQ(page_loads_running(), 1u);
    ASSERT_TRUE(rig.finish_load());
    EXPECT_EQ(rig.app.page_key, "https://slow.example/");
    EXPECT_EQ(curl.calls().size(), 1u);
    EXPECT_TRUE(wait_for_load_threads(rig));
}

// Requests replaced one after another as fast as they come: each replaced load stops its curl
// (every answer would take 30 s), the threads never pass their bound, the newest page is the one
// shown, and no load thread is left once it has arrived.
TEST(Navigation, ReplacedLoadsStopAndTheNewestArrives) {
    FakeCurl curl;
    const std::size_t requests = MAX_PAGE_LOADS + 3;
    for (std::size_t i = 0; i + 1 < requests; ++i) {
        curl.add({"https://s" + std::to_string(i) + ".example/", article("Story " + std::to_string(i)), 0, 30, false, ""});
    }
    const std::string newest = "https://s" + std::to_string(requests - 1) + ".example/";
    curl.respond(newest, article("Newest"));
    ShellRig rig;
    ASSERT_TRUE(wait_for_load_threads(rig));
    const auto start = std::chrono::steady_clock::now();
    std::size_t most = 0;
    for (std::size_t i = 0; i < requests; ++i) {
        navigate_to("https://s" + std::to_string(i) + ".example/", rig.app, rig.shell.pending);
        most = std::max(most, page_loads_running());
        rig.pass();
    }
    while (rig.shell.pending && rig.settle([&] { return !rig.shell.pending || !rig.shell.pending->waiting; })) {
        most = std::max(most, page_loads_running());
        rig.finish_load();
    }
    EXPECT_LE(most, MAX_PAGE_LOADS);
    EXPECT_EQ(rig.app.page_key, newest);
    EXPECT_TRUE(wait_for_load_threads(rig));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    const auto calls = curl.calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().back(), newest);
}

// A link whose address is 16 MB, a download-looking one too: nothing keeps more than the bound
// of it, no download dialog opens, and its error page comes without any request or "Fetching"
// line.
TEST(Navigation, OverlongAddressShowsItsErrorPageWithoutARequest) {
    for (const std::string ending : {".html", ".zip"}) {
        SCOPED_TRACE(ending);
        FakeCurl curl;
        ShellRig rig;
        const std::string address = "https://tin.vn/" + std::string(16u << 20, 'a') + ending;
        testing::internal::CaptureStderr();
        navigate_to(address, rig.app, rig.shell.pending);
        ASSERT_TRUE(rig.finish_load());
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.find("Fetching"), std::string::npos);
        EXPECT_FALSE(rig.app.download_request);
        ASSERT_TRUE(rig.app.page);
        EXPECT_TRUE(rig.app.page->is_error);
        ASSERT_EQ(rig.app.history.size(), 1u);
        EXPECT_EQ(rig.app.history[0], address.substr(0, MAX_ADDRESS_BYTES + 1));
        EXPECT_EQ(rig.app.page_key, rig.app.history[0]);
        EXPECT_TRUE(curl.calls().empty());
    }
}

// A load that ends on the error page shows it without caching it: the address, opened again by
// a link or by Back, is asked for again, and a good answer is then cached.
TEST(Navigation, FailedAddressIsRequestedAgain) {
    FakeCurl curl;
    curl.set_default_exit(7);
    ShellRig rig;
    rig.app.page_cache.insert_or_assign("https://b.example/", test_page("https://b.example/"));
    navigate_to("https://down.example/", rig.app, rig.shell.pending);
    ASSERT_TRUE(rig.finish_load());
    ASSERT_TRUE(rig.app.page->is_error);
    EXPECT_EQ(rig.app.screen, Screen::Page);
    EXPECT_FALSE(rig.app.page_cache.count("https://down.example/"));

    navigate_to("https://b.example/", rig.app, rig.shell.pending);  // leaving the error page
    EXPECT_FALSE(rig.app.page_cache.count("https://down.example/"));
    go_back(rig.app, rig.shell.pending);
    ASSERT_TRUE(rig.shell.pending);
    ASSERT_TRUE(rig.finish_load());
    EXPECT_TRUE(rig.app.page->is_error);

    curl.respond("https://down.example/", article("Back up"));
    navigate_to("https://b.example/", rig.app, rig.shell.pending);
    navigate_to("https://down.example/", rig.app, rig.shell.pending);
    ASSERT_TRUE(rig.shell.pending);
    ASSERT_TRUE(rig.finish_load());
    EXPECT_FALSE(rig.app.page->is_error);
    EXPECT_TRUE(rig.app.page_cache.count("https://down.example/"));
    EXPECT_EQ(curl.calls().size(), 3u);
}

// A page the cache had to drop is loaded again when Back reaches it; the history is untouched.
TEST(Navigation, PageDroppedFromTheCacheIsLoadedAgainOnBack) {
    FakeCurl curl;
    curl.respond("https://a.example/", article("Aa"));
    ShellRig rig;
    Page laid_out = test_page("https://b.example/");
    layout_page(laid_out, rig.screen.canvas, rig.shell.layout_width, rig.shell.height, rig.app.font_scale);
    rig.app.page_cache = PageCache(page_memory_bytes(laid_out) + 1);  // one such page fits
    navigate_to("https://a.example/", rig.app, rig.shell.pending);
    ASSERT_TRUE(rig.finish_load());
    for (const char* next : {"https://b.example/", "https://c.example/"}) {
        Page page = test_page(next);
        navigate_to(next, rig.app, rig.shell.pending);  // caches the page being left
        rig.shell.pending.reset();
        show(rig, std::move(page), next);
    }
    EXPECT_FALSE(rig.app.page_cache.count("https://a.example/"));
    EXPECT_EQ(rig.app.history,
              (std::vector<std::string>{"https://a.example/", "https://b.example/", "https://c.example/"}));
    go_back(rig.app, rig.shell.pending);
    EXPECT_EQ(rig.app.page_key, "https://b.example/");  // still cached
    EXPECT_FALSE(rig.shell.pending);
    go_back(rig.app, rig.shell.pending);
    ASSERT_TRUE(rig.shell.pending);
    EXPECT_EQ(rig.shell.pending->url, "https://a.example/");
    ASSERT_TRUE(rig.finish_load());
    const auto calls = curl.calls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const auto& c) { return c.back() == "https://a.example/"; }), 2);
    EXPECT_EQ(rig.app.history, std::vector<std::string>{"https://a.example/"});
    EXPECT_TRUE(wait_for_load_threads(rig));
}

// A search page's own url is the engine's address, not the "google:" one the history holds: left
// for a link and reached again by Back, it comes back from the cache where the user left it.
TEST(Navigation, BackReturnsToASearchPageAtItsScroll) {
    ShellRig rig;
    Page results = test_page("https://www.google.com.vn/search?q=pho");
    show(rig, std::move(results), "google:pho");
    rig.app.history = {"google:pho"};
    rig.app.page->scroll = 300;
    rig.app.page_cache.insert_or_assign("https://story.example/", test_page("https://story.example/"));
    navigate_to("https://story.example/", rig.app, rig.shell.pending);
    go_back(rig.app, rig.shell.pending);
    EXPECT_FALSE(rig.shell.pending);  // no new search
    EXPECT_EQ(rig.app.page_key, "google:pho");
    EXPECT_EQ(rig.app.page->scroll, 300);
}

}  // namespace
