// The frame loop driven pass by pass over a RAM screen, with the worker channels fed by the test.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

#include "graphics/layout.h"
#include "main/shell/held_directions.h"
#include "main/shell/navigation.h"
#include "main/shell/reading_size.h"
#include "main/shell/shell_fixture.h"
#include "pictures/decode_host.h"
#include "pictures/image_cache.h"
#include "support/build_kind.h"
#include "support/fake_curl.h"
#include "support/leftovers.h"
#include "support/picture_shapes.h"
#include "support/process_tree.h"
#include "ui/toast.h"

namespace {

TEST(FrameLoop, IdleDrawsOnlyTheFirstFrame) {
    ShellRig rig;
    rig.screen.fb.back.assign(rig.screen.fb.back.size(), 0);
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(rig.pass());
    EXPECT_EQ(rig.shell.frames_drawn, 1u);
    EXPECT_EQ(std::count(rig.screen.fb.back.begin(), rig.screen.fb.back.end(), 0u), 0);  // it was drawn
    // An expired toast alone draws nothing.
    show_toast(rig.app, "gone", TOAST_INFO);
    rig.app.toast->expires = MonotonicClock::now();
    rig.pass();
    EXPECT_EQ(rig.shell.frames_drawn, 1u);
}

TEST(FrameLoop, CursorSpeedStepsWhileHeld) {
    ShellRig rig;
    rig.app.cursor_x = 10.0f;
    rig.app.cursor_y = 300.0f;
    rig.input_state.hat_x = 1;
    float x = 10.0f;
    for (int pass = 1; pass <= 30; ++pass) {
        rig.pass();
        x += pass <= 8 ? 7.0f : (pass <= 22 ? 11.0f : 16.0f);
        ASSERT_FLOAT_EQ(rig.app.cursor_x, x) << "pass " << pass;
        EXPECT_EQ(rig.app.hold_frames, static_cast<std::uint32_t>(pass));
    }
    EXPECT_FLOAT_EQ(rig.app.cursor_y, 300.0f);
    rig.input_state.hat_x = 0;  // released for one pass: back to the slow speed
    rig.pass();
    EXPECT_EQ(rig.app.hold_frames, 0u);
    rig.input_state.hat_x = -1;
    rig.pass();
    EXPECT_FLOAT_EQ(rig.app.cursor_x, x - 7.0f);
}

TEST(FrameLoop, CursorStopsAtTheBoundsAndStillDraws) {
    struct Case {
        std::int32_t hat_x, hat_y;
        float start_x, start_y, end_x, end_y;
    };
    const Case cases[] = {
        {1, 1, 1010.0f, 755.0f, 1018.0f, 762.0f},
        {-1, -1, 9.0f, 6.0f, 4.0f, 4.0f},
        {1, 0, 1018.0f, 100.0f, 1018.0f, 100.0f},
    };
    for (const Case& c : cases) {
        ShellRig rig;
        rig.app.cursor_x = c.start_x;
        rig.app.cursor_y = c.start_y;
        rig.input_state.hat_x = c.hat_x;
        rig.input_state.hat_y = c.hat_y;
        for (int i = 0; i < 5; ++i) rig.pass();
        EXPECT_FLOAT_EQ(rig.app.cursor_x, c.end_x);
        EXPECT_FLOAT_EQ(rig.app.cursor_y, c.end_y);
        EXPECT_EQ(rig.shell.frames_drawn, 5u);
    }
}

TEST(FrameLoop, DirectionsFromHatKeysAndStick) {
    struct Case {
        std::int32_t hat_x;
        bool left, right;
        std::int32_t stick_x;
        float moved;  // on the first pass, at 7 pixels per full step
    };
    const Case cases[] = {
        {0, false, false, 4000, 0.0f},
        {0, false, false, -4000, 0.0f},
        {0, false, false, 4001, 7.0f * (4001.0f / 32767.0f)},
        {0, false, false, -32767, -7.0f},
        {1, false, false, 32767, 7.0f},  // hat and full stick together: still one full step
        {0, true, true, 0, 0.0f},        // both arrows held cancel out
        {0, true, false, 0, -7.0f},
        {5, false, false, 0, 7.0f},      // the hat counts by its sign
        {-1, false, true, 20000, 7.0f * (20000.0f / 32767.0f)},
    };
    for (const Case& c : cases) {
        ShellRig rig;
        rig.input_state.hat_x = c.hat_x;
        rig.input_state.left_held = c.left;
        rig.input_state.right_held = c.right;
        rig.input_state.stick_x = c.stick_x;
        rig.pass();
        EXPECT_NEAR(rig.app.cursor_x - CURSOR_START_X, c.moved, 1e-4) << c.hat_x << " " << c.stick_x;
    }
}

TEST(FrameLoop, DpadModeHeldDirectionsScrollThePage) {
    ShellRig rig;
    rig.app.cursor_mode = false;
    Page page = test_page("https://a.example/");
    layout_page(page, rig.screen.canvas, rig.shell.layout_width, rig.shell.height, 1.0f);
    ASSERT_GT(page.max_scroll, 30);
    page.scroll = page.max_scroll - 20;
    rig.app.page = std::move(page);
    rig.app.screen = Screen::Page;
    rig.pass();
    rig.input_state.down_held = true;
    rig.pass();
    EXPECT_EQ(rig.app.page->scroll, rig.app.page->max_scroll - 6);
    rig.pass();
    EXPECT_EQ(rig.app.page->scroll, rig.app.page->max_scroll);
    rig.input_state.down_held = false;
    rig.input_state.stick_y = -30000;
    rig.pass();
    EXPECT_EQ(rig.app.page->scroll, rig.app.page->max_scroll - 14);
    rig.app.page->scroll = 5;
    rig.pass();
    EXPECT_EQ(rig.app.page->scroll, 0);
    rig.input_state.stick_y = 0;
    rig.input_state.hat_x = 1;  // sideways only redraws
    const auto frames = rig.shell.frames_drawn;
    rig.pass();
    EXPECT_EQ(rig.app.page->scroll, 0);
    EXPECT_EQ(rig.shell.frames_drawn, frames + 1);
    EXPECT_FLOAT_EQ(rig.app.cursor_x, CURSOR_START_X);
    EXPECT_EQ(rig.app.hold_frames, 0u);
}

TEST(FrameLoop, HeadlinesReplaceTheList) {
    ShellRig rig;
    rig.pass();
    testing::internal::CaptureStderr();
    rig.channels.headline_sender.send({{"Tin một", "VnExpress", "https://vnexpress.net/1"},
                                       {"Tin hai", "VnExpress", "https://vnexpress.net/2"}});
    rig.channels.headline_sender.reset();  // sent once, then the worker is gone
    rig.pass();
    rig.pass();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[News] Received 2 fresh Vietnam headlines from RSS\n");
    ASSERT_EQ(rig.app.news.size(), 2u);
    EXPECT_EQ(rig.app.news[1].title, "Tin hai");
    EXPECT_EQ(rig.shell.frames_drawn, 2u);
}

// A load in progress whose page the test sends itself.
Sender<Page> start_pending(ShellRig& rig, const std::string& address) {
    auto [sender, receiver] = make_channel<Page>();
    rig.shell.pending = PendingFetch{address, std::move(receiver)};
    rig.app.loading = true;
    return std::move(sender);
}

TEST(FrameLoop, PendingPageArrivesIsCachedAndShown) {
    ShellRig rig;
    rig.app.screen = Screen::Downloads;
    Sender<Page> sender = start_pending(rig, "example.com");
    for (int i = 0; i < 3; ++i) rig.pass();
    EXPECT_EQ(rig.shell.frames_drawn, 3u);  // every pass draws while a load is pending
    sender.send(test_page("https://example.com/"));
    rig.pass();
    ASSERT_TRUE(rig.app.page);
    EXPECT_FALSE(rig.shell.pending);
    EXPECT_FALSE(rig.app.loading);
    EXPECT_EQ(rig.app.screen, Screen::Page);
    EXPECT_EQ(rig.app.page_key, "example.com");
    EXPECT_FALSE(rig.app.page->lines.empty());
    ASSERT_TRUE(rig.app.page_cache.count("example.com"));
    EXPECT_EQ(rig.app.page_cache.at("example.com").lines.size(), rig.app.page->lines.size());
    rig.pass();
    EXPECT_EQ(rig.shell.frames_drawn, 4u);
}

TEST(FrameLoop, LoadWhoseWorkerVanishesEndsWithoutAPage) {
    ShellRig rig;
    rig.app.screen = Screen::Home;
    start_pending(rig, "https://gone.example/");  // its sender is dropped at once
    rig.pass();
    EXPECT_FALSE(rig.shell.pending);
    EXPECT_FALSE(rig.app.loading);
    EXPECT_FALSE(rig.app.page);
    EXPECT_EQ(rig.app.screen, Screen::Home);
    EXPECT_TRUE(rig.app.page_cache.empty());
}

// A page whose picture is being fetched; results are sent as its fetch work would send them.
struct ImageRig : ShellRig {
    std::size_t image = 0;
    ImageRig() {
        Page page = test_page("https://a.example/", 3);
        image = add_image(page, "https://img.example/a.png");
        page.blocks[image].image_requested = true;
        layout_page(page, screen.canvas, shell.layout_width, shell.height, 1.0f);
        app.page = std::move(page);
        app.page_key = "a.example";
        app.screen = Screen::Page;
        begin_picture_fetch(shell, image);  // the fetch under way, which the first pass leaves be
        pass();
    }
    // The result of a fetch of the picture of block `index` started now.
    void result(std::size_t index, std::optional<std::string> path, std::string page_url = "a.example") {
        ImageResult answer{index, std::move(path), std::move(page_url)};
        answer.job = begin_picture_fetch(shell, index).job;
        channels.loop.image_sender.send(std::move(answer));
    }
};

TEST(FrameLoop, ImageResultsApplyToThePageTheyWereRequestedFor) {
    {
        ImageRig rig;
        rig.result(rig.image, "/tmp/qx_img_0000000000000001.png");
        rig.pass();
        const Block& block = rig.app.page->blocks[rig.image];
        EXPECT_TRUE(block.image_loaded);
        EXPECT_FALSE(block.image_requested);
        EXPECT_EQ(block.local_path, "/tmp/qx_img_0000000000000001.png");
        EXPECT_EQ(rig.shell.frames_drawn, 2u);
    }
    {
        // A failure marks the text, once per failed request. Results are taken one per pass:
        // each may decode a picture, and the buttons and the frame of a pass come first.
        ImageRig rig;
        rig.result(rig.image, std::nullopt);
        rig.result(rig.image, std::nullopt);
        rig.pass();
        EXPECT_EQ(rig.app.page->blocks[rig.image].text, "Picture (Không thể tải ảnh)");
        EXPECT_FALSE(rig.app.page->blocks[rig.image].image_requested);
        rig.pass();
        EXPECT_EQ(rig.app.page->blocks[rig.image].text, "Picture (Không thể tải ảnh) (Không thể tải ảnh)");
        EXPECT_EQ(rig.shell.frames_drawn, 3u);
    }
    struct Dropped {
        std::size_t index;
        std::string page_url;
    };
    for (const Dropped& d : {Dropped{99, "a.example"}, Dropped{4, "b.example"}, Dropped{4, "https://a.example/"}}) {
        ImageRig rig;
        const Page before = *rig.app.page;
        rig.result(d.index, "/tmp/x.png", d.page_url);
        rig.pass();
        EXPECT_EQ(rig.app.page->blocks[rig.image].text, before.blocks[rig.image].text) << d.page_url;
        EXPECT_TRUE(rig.app.page->blocks[rig.image].image_requested) << d.page_url;
        EXPECT_EQ(rig.shell.frames_drawn, 1u) << d.page_url;
    }
}

// A flat picture of `size`, as a decode of its file hands it over.
CanvasImage flat_picture(PictureSize size, std::uint32_t argb) {
    return CanvasImage{std::vector<std::uint32_t>(std::size_t{size.width} * size.height, argb), size.width, size.height};
}

// A fetched file comes decoded and replaces whatever was under its name: what the cache knew of
// the old file (here, that it could not be shown) is forgotten, and the new one is shown.
TEST(FrameLoop, AFetchedPictureReplacesWhatWasKnownUnderItsName) {
    ImageRig rig;
    const std::string path = "/tmp/qx_img_0000000000000002.png";
    store_picture(rig.screen.canvas.image_cache, path,
                  failed_picture(PictureFailure::Kind::Rejected, "not a picture"));
    ImageResult result{rig.image, path, "a.example"};
    result.job = begin_picture_fetch(rig.shell, rig.image).job;
    result.picture = PictureLoad{flat_picture({30, 20}, 0xFF123456), {}};
    rig.channels.loop.image_sender.send(std::move(result));
    rig.pass();
    const auto line = std::find_if(rig.app.page->lines.begin(), rig.app.page->lines.end(),
                                   [](const DisplayLine& l) { return l.kind == 6; });
    ASSERT_NE(line, rig.app.page->lines.end());
    EXPECT_TRUE(line->has_image);
    EXPECT_EQ(line->height, 20 + 36);
    EXPECT_NE(canvas_image(rig.screen.canvas, path, 600), nullptr);
}

// A page of twenty loaded pictures laid out again at another reading size: every picture keeps
// its size and pixels without being decoded again, and the pass that lays the page out and
// draws it stays short.
TEST(FrameLoop, TextSizeChangeOnAPageOfTwentyPicturesDecodesNone) {
    ShellRig rig;
    Page page = test_page("https://a.example/", 2);
    for (int i = 0; i < 20; ++i) {
        const std::string path = "/nonexistent/p" + std::to_string(i) + ".png";
        const std::size_t image = add_image(page, "https://img.example/" + std::to_string(i) + ".png");
        page.blocks[image].image_loaded = true;
        page.blocks[image].local_path = path;
        store_picture(rig.screen.canvas.image_cache, path, PictureLoad{flat_picture({340, 340}, 0xFF123456), {}});
    }
    layout_page(page, rig.screen.canvas, rig.shell.layout_width, rig.shell.height, 1.0f);
    rig.app.page = std::move(page);
    rig.app.page_key = "a";
    rig.app.screen = Screen::Page;
    rig.pass();

    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    rig.press({Button::R1});
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(rig.app.font_scale, 1.25f);
    std::size_t pictures = 0;
    for (const DisplayLine& line : rig.app.page->lines) {
        if (line.kind != 6) continue;
        ++pictures;
        EXPECT_TRUE(line.has_image) << line.block_index;
        EXPECT_EQ(line.height, 340 + 36) << line.block_index;
    }
    EXPECT_EQ(pictures, 20u);
    // Every picture, scrolled into view, is drawn from the pixels kept.
    const std::int32_t left = 44 + (rig.shell.width - 108 - 340) / 2;
    for (const DisplayLine& line : rig.app.page->lines) {
        if (line.kind != 6) continue;
        rig.app.page->scroll = line.y;
        rig.press({Button::Select});  // any button draws a frame
        const std::int32_t top = line.y - rig.app.page->scroll + 110 + 4;
        EXPECT_EQ(rig.screen.at(left + 170, top + 170), 0xFF123456u) << line.block_index;
        EXPECT_EQ(rig.screen.at(left, top + 170), 0xFF334155u) << line.block_index;  // its frame
    }
    EXPECT_TRUE(rig.screen.canvas.image_cache.wanted.empty());
    EXPECT_TRUE(rig.shell.picture_work.empty());
    std::printf("text size change with twenty pictures: %.1f ms\n", ms);
    EXPECT_LT(ms, SANITIZED_BUILD ? 3000.0 : 300.0);
}

// Scans of a dense-coded JPEG: `native` here, a few where each makes a decode several times
// slower (sanitizers, emulators), so that it stays well within the decode bounds there too.
std::size_t slow_scans(std::size_t native) { return SANITIZED_BUILD || under_emulator() ? 2 : native; }

// A page whose one picture, fetched as "slow.jpg" in `dir`, takes seconds to decode.
Page page_with_slow_picture(const TempDir& dir) {
    dir.write("slow.jpg", picture_shapes::dense_coded_jpeg(2048, 2048, 3, slow_scans(43)));
    Page page = test_page("https://a.example/", 2);
    const std::size_t image = add_image(page, "https://img.example/slow.jpg");
    page.blocks[image].image_loaded = true;
    page.blocks[image].local_path = dir.file("slow.jpg");
    return page;
}

// Lays out and shows the page of one slow picture (see page_with_slow_picture); the picture's file.
std::string show_slow_picture_page(ShellRig& rig, const TempDir& dir) {
    Page page = page_with_slow_picture(dir);
    layout_page(page, rig.screen.canvas, rig.shell.layout_width, rig.shell.height, 1.0f);
    show_page(rig.app, std::move(page), "https://a.example/");
    return dir.file("slow.jpg");
}

// Pictures are decoded beside the frame loop: a picture whose decode takes seconds, shown again
// after its pixels made room, keeps its place and lets every pass go on at once, buttons and
// frames included; its pixels then come back at the size they had.
TEST(FrameLoop, PicturesDecodeBesideTheFrameLoop) {
    ShellRig rig;
    TempDir dir;
    Page page = page_with_slow_picture(dir);
    const std::string path = dir.file("slow.jpg");
    ImageCache& cache = rig.screen.canvas.image_cache;
    // Shown before at 340 x 340; its pixels have made room since.
    store_picture(cache, path, PictureLoad{flat_picture({340, 340}, 0xFF123456), {}});
    layout_page(page, rig.screen.canvas, rig.shell.layout_width, rig.shell.height, 1.0f);
    forget_picture(cache, path);
    cache.outcomes[path] = PictureSize{340, 340};
    const auto line = std::find_if(page.lines.begin(), page.lines.end(), [](const DisplayLine& l) { return l.kind == 6; });
    ASSERT_NE(line, page.lines.end());
    const std::vector<DisplayLine> before = page.lines;
    page.scroll = line->y;
    rig.app.page = std::move(page);
    rig.app.page_key = "a";
    rig.app.screen = Screen::Page;

    double slowest_ms = 0;
    std::uint64_t frames = rig.shell.frames_drawn;
    const auto start = std::chrono::steady_clock::now();
    while (!cache.entries.count(path) && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        const auto pass_start = std::chrono::steady_clock::now();
        rig.press({Button::Select});
        slowest_ms = std::max(slowest_ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                                      pass_start).count());
        ASSERT_EQ(rig.shell.frames_drawn, ++frames);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(cache.entries.count(path), 1u);
    EXPECT_EQ((PictureSize{cache.entries.at(path)->second.width, cache.entries.at(path)->second.height}),
              (PictureSize{340, 340}));
    EXPECT_EQ(rig.app.page->lines.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(rig.app.page->lines[i].y, before[i].y) << i;
    EXPECT_GT(seconds, 0.3);  // the decode took that long...
    EXPECT_LT(slowest_ms, SANITIZED_BUILD ? 500.0 : 100.0);  // ...and no pass waited for it
    std::printf("picture decoded in %.2f s beside the frame loop; slowest pass %.1f ms\n", seconds, slowest_ms);
}

// A page of thirty-five wide pictures that each take a good part of a second to decode, more than
// the picture cache keeps: scrolling back and forth and changing the text size never waits for a
// decode, pictures whose pixels made room come back where they were, and a screenful is shown.
TEST(FrameLoop, APageOfSlowPicturesScrollsWithoutWaiting) {
    ShellRig rig;
    TempDir dir;
    dir.write("wide.jpg", picture_shapes::dense_coded_jpeg(2048, 800, 3, slow_scans(12)));
    ImageCache& cache = rig.screen.canvas.image_cache;
    const auto decode_start = std::chrono::steady_clock::now();
    const PictureLoad decoded = load_picture(dir.file("wide.jpg"), picture_fit_width(rig.shell.layout_width));
    const double decode_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - decode_start).count();
    ASSERT_TRUE(decoded.image);
    Page page = test_page("https://a.example/", 0);
    for (int i = 0; i < 35; ++i) {
        const std::string path = dir.file("p" + std::to_string(i) + ".jpg");
        std::filesystem::copy_file(dir.file("wide.jpg"), path);
        const std::size_t image = add_image(page, "https://img.example/" + std::to_string(i) + ".jpg");
        page.blocks[image].image_loaded = true;
        page.blocks[image].local_path = path;
        page.blocks.push_back(Block{"Đoạn văn dưới ảnh.", {}, {}, {}, false, false, BlockKind::Paragraph});
        store_picture(cache, path, decoded);  // each was shown once
    }
    ASSERT_LT(cache.entries.size(), 35u);  // the first ones have made room
    layout_page(page, rig.screen.canvas, rig.shell.layout_width, rig.shell.height, 1.0f);
    page.scroll = page.max_scroll;
    rig.app.page = std::move(page);
    rig.app.page_key = "a";
    rig.app.screen = Screen::Page;
    rig.app.cursor_mode = false;

    const Button moves[] = {Button::L2, Button::L2, Button::L2, Button::R1, Button::L2, Button::L2, Button::R2,
                            Button::L1, Button::L2, Button::L2, Button::L2};
    double slowest_ms = 0;
    const auto start = std::chrono::steady_clock::now();
    auto timed_pass = [&](Button button) {
        const auto pass_start = std::chrono::steady_clock::now();
        rig.press({button});
        slowest_ms = std::max(slowest_ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                                      pass_start).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    };
    for (int round = 0; round < 6; ++round) {
        for (const Button button : moves) timed_pass(button);
    }
    for (int more = 0; more < 100 && rig.app.page->scroll > 0; ++more) timed_pass(Button::L2);
    // Back at the top, every picture on the screen comes back.
    auto screen_shows_pictures = [&] {
        const Page& p = *rig.app.page;
        for (const DisplayLine& line : p.lines) {
            const std::int32_t top = line.y - p.scroll + 110;
            if (line.kind != 6 || top > rig.shell.height - 46 || top + line.height < 110) continue;
            if (!line.has_image || !cache.entries.count(*line.image_path)) return false;
        }
        return true;
    };
    while (!screen_shows_pictures() && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        timed_pass(Button::Select);
    }
    EXPECT_TRUE(screen_shows_pictures());
    EXPECT_EQ(rig.app.page->scroll, 0);
    for (const DisplayLine& line : rig.app.page->lines) {
        if (line.kind != 6) continue;
        EXPECT_EQ(line.height, static_cast<std::int32_t>(decoded.image->height) + 36);
    }
    // A pass that waited for a decode would take about as long as one. Where the machine is slow
    // (an emulator, a loaded core) a decode timed here in this run is slow as well.
    EXPECT_LT(slowest_ms, std::max(SANITIZED_BUILD ? 500.0 : 100.0, decode_ms / 2));
    std::printf("thirty-five slow pictures, scrolled and resized: slowest pass %.1f ms over %.1f s (one decode %.0f ms)\n",
                slowest_ms, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), decode_ms);
}

// A page kept while one of its pictures was still to be decoded, shown again once that picture
// was decoded elsewhere (another page showing it): it is laid out again and the picture shows,
// with nothing decoded for it.
TEST(FrameLoop, APageLaidOutBeforeItsPictureWasDecodedIsLaidOutAgain) {
    ShellRig rig;
    Page page = test_page("https://a.example/", 2);
    const std::size_t image = add_image(page, "https://img.example/kept.png");
    page.blocks[image].image_loaded = true;
    page.blocks[image].local_path = "/nonexistent/kept.png";
    layout_page(page, rig.screen.canvas, rig.shell.layout_width, rig.shell.height, 1.0f);
    auto picture_line = [&rig] {
        return *std::find_if(rig.app.page->lines.begin(), rig.app.page->lines.end(),
                             [](const DisplayLine& l) { return l.kind == 6; });
    };
    ImageCache& cache = rig.screen.canvas.image_cache;
    cache = ImageCache{};
    store_picture(cache, "/nonexistent/kept.png", PictureLoad{flat_picture({200, 100}, 0xFF123456), {}});
    show_page(rig.app, std::move(page), "https://a.example/");
    ASSERT_FALSE(picture_line().has_image);
    rig.pass();
    EXPECT_TRUE(picture_line().has_image);
    EXPECT_EQ(picture_line().height, 100 + 36);
    EXPECT_TRUE(cache.wanted.empty());
    EXPECT_TRUE(rig.shell.picture_work.empty());
    const std::int32_t top = picture_line().y - rig.app.page->scroll + 110 + 4;
    EXPECT_EQ(rig.screen.at(44 + (rig.shell.width - 108) / 2, top + 50), 0xFF123456u);
}

// Leaving the page calls its picture work off: the decoding child ends at once and its turn goes
// to the next page's pictures; a late result for the page left is dropped.
TEST(FrameLoop, PictureWorkOfAPageLeftIsCalledOff) {
    ShellRig rig;
    TempDir dir;
    const std::string path = show_slow_picture_page(rig, dir);
    ImageCache& cache = rig.screen.canvas.image_cache;
    // This page's picture decodes: its work is under way, in a decoding child of this test's own.
    const auto decoding = [] { return children_started_by_this_test(decode_host_pid()); };
    const auto started = std::chrono::steady_clock::now();
    while ((rig.shell.picture_work.empty() || decoding().empty()) &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(10)) {
        rig.pass();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(rig.shell.picture_work.size(), 1u);
    const std::vector<pid_t> children = decoding();
    ASSERT_EQ(children.size(), 1u);

    rig.app.page_cache.insert_or_assign("https://b.example/", test_page("https://b.example/"));
    navigate_to("https://b.example/", rig.app, rig.shell.pending);
    const auto left = std::chrono::steady_clock::now();
    rig.pass();
    EXPECT_TRUE(rig.shell.picture_work.empty());
    EXPECT_TRUE(rig.settle([&] { return process_ended(children.front()) && cache.decoding.empty(); }));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - left).count();
    EXPECT_LT(seconds, 0.5);
    EXPECT_EQ(picture_info(cache, path).status, PictureStatus::Unknown);  // neither shown nor failed
    EXPECT_EQ(rig.app.page_key, "https://b.example/");
}

// Whether the rig's own picture work runs a decoding child.
bool decoding_for(const ShellRig& rig) {
    return !rig.shell.picture_work.empty() && decode_host_pid() > 0 &&
           !children_started_by_this_test(decode_host_pid()).empty();
}

// Waits up to `seconds` for the decoding children to end; how long that took, or -1.
double seconds_until_no_decoder(double seconds) {
    const auto start = std::chrono::steady_clock::now();
    const auto took = [&start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    while (took() < seconds) {
        if (decode_host_pid() <= 0 || children_started_by_this_test(decode_host_pid()).empty()) return took();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
}

// Another screen in place of the page calls its pictures off as leaving it does: the decoding
// child ends at once and nothing more starts while the page is not shown; shown again, the page
// asks for its picture again.
TEST(FrameLoop, PicturesStopWhileTheirPageIsNotShown) {
    const auto press = [](Button button) { return [button](ShellRig& rig) { rig.press({button}); }; };
    const struct {
        const char* name;
        std::function<void(ShellRig&)> leave;
        std::function<void(ShellRig&)> come_back;
    } ways[] = {
        {"Home, and the page opened again",
         [](ShellRig& rig) {
             rig.app.history = {"https://a.example/"};
             rig.press({Button::B});
         },
         [](ShellRig& rig) {
             navigate_to("https://a.example/", rig.app, rig.shell.pending);
             rig.press({Button::Up});  // any button draws the frame
         }},
        {"the keyboard, and back", press(Button::X), press(Button::X)},
        {"the downloads list, and back",
         [](ShellRig& rig) {
             rig.app.screen = Screen::Downloads;
             rig.pass();
         },
         press(Button::B)},
    };
    const double at_once = SANITIZED_BUILD || under_emulator() ? 2.0 : 0.5;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ShellRig rig;
        rig.app.cursor_mode = false;
        TempDir dir;
        show_slow_picture_page(rig, dir);
        ASSERT_TRUE(rig.settle([&rig] { return decoding_for(rig); }));

        way.leave(rig);
        EXPECT_NE(rig.app.screen, Screen::Page);
        EXPECT_TRUE(rig.shell.picture_work.empty());
        const double ended = seconds_until_no_decoder(10);
        EXPECT_GE(ended, 0);
        EXPECT_LT(ended, at_once);
        for (int i = 0; i < 30; ++i) {
            rig.pass();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(rig.shell.picture_work.empty());
        EXPECT_GE(seconds_until_no_decoder(0.01), 0);

        way.come_back(rig);
        EXPECT_EQ(rig.app.screen, Screen::Page);
        EXPECT_TRUE(rig.settle([&rig] { return decoding_for(rig); }));
        EXPECT_FALSE(picture_failed(rig.screen.canvas.image_cache, dir.file("slow.jpg")));
        // Ends clean: its decode called off, and no child left for the next.
        rig.app.screen = Screen::Home;
        rig.pass();
        EXPECT_GE(seconds_until_no_decoder(10), 0);
    }
}

// A decoder that could not be had (its host ended under it) is no verdict: the picture keeps its
// loading row, is asked for again after a pause, and is shown.
TEST(FrameLoop, APictureWhoseDecoderWasLostIsAskedForAgain) {
    ShellRig rig;
    TempDir dir;
    const std::string path = show_slow_picture_page(rig, dir);
    ASSERT_TRUE(rig.settle([&rig] { return decoding_for(rig); }));
    kill(decode_host_pid(), SIGKILL);
    ASSERT_TRUE(rig.settle([&rig] { return rig.shell.picture_work.empty(); }));
    const auto lost = std::chrono::steady_clock::now();
    ImageCache& cache = rig.screen.canvas.image_cache;
    EXPECT_EQ(picture_info(cache, path).status, PictureStatus::Unknown);
    ASSERT_TRUE(rig.settle([&rig] { return !rig.shell.picture_work.empty(); }));
    const auto asked_again = std::chrono::steady_clock::now();
    EXPECT_GE(asked_again - lost, DECODE_RETRY_PAUSE - std::chrono::milliseconds(20));
    EXPECT_TRUE(rig.settle([&] { return cache.entries.count(path) == 1; }));
    EXPECT_EQ(picture_info(cache, path).status, PictureStatus::Sized);
    EXPECT_TRUE(rig.settle([&rig] { return rig.shell.picture_work.empty(); }));
}

TEST(FrameLoop, DownloadEvents) {
    ShellRig rig;
    rig.app.downloads.push_back(DownloadEntry{"u1", "a.zip", "/x/a.zip", std::nullopt, 1, 0, 0, 0, 7});
    rig.app.downloads.push_back(DownloadEntry{"u2", "b.zip", "/x/b.zip", std::nullopt, 2, 0, 0, 0, 0});
    rig.pass();
    auto& events = rig.channels.loop.download_sender;
    auto& a = rig.app.downloads[0];
    auto& b = rig.app.downloads[1];

    events.send(DownloadProgress{1, 500, 0});  // no size: counts stored, percent kept
    rig.pass();
    EXPECT_EQ(a.received, 500u);
    EXPECT_EQ(a.percent, 7);
    events.send(DownloadProgress{1, 2999, 3000});
    events.send(DownloadProgress{2, 5000, 3000});  // more than announced: at most 100
    rig.pass();
    EXPECT_EQ(a.percent, 99);
    EXPECT_EQ(b.percent, 100);
    EXPECT_EQ(rig.shell.frames_drawn, 3u);

    events.send(DownloadProgress{9, 1, 2});  // no such entry: ignored, nothing drawn
    rig.pass();
    EXPECT_EQ(rig.shell.frames_drawn, 3u);

    events.send(DownloadFinished{"/x/a.zip", std::nullopt, 1, true});
    events.send(DownloadFinished{"/x/b.zip", "Disk full", 2, false});
    rig.pass();
    EXPECT_EQ(a.state, DOWNLOAD_DONE);
    EXPECT_EQ(a.percent, 100);
    EXPECT_EQ(b.state, DOWNLOAD_FAILED);
    EXPECT_EQ(b.error, "Disk full");
    EXPECT_EQ(rig.app.toast->text, "✕ Tải thất bại: Disk full");  // the later toast wins
    EXPECT_EQ(rig.app.toast->colour, TOAST_ERROR);

    struct Finish {
        DownloadFinished event;
        std::string toast;
        std::uint32_t colour;
    };
    const Finish finishes[] = {
        {{"", std::nullopt, 1, true}, "✓ Đã tải xong: a.zip (500 B)", TOAST_SUCCESS},
        {{"", std::nullopt, 42, true}, "✓ Đã tải xong: Tệp tin (0 B)", TOAST_SUCCESS},
        {{"", std::nullopt, 42, false}, "✕ Tải thất bại: Thất bại", TOAST_ERROR},
    };
    a.received = 500;
    for (const Finish& f : finishes) {
        events.send(f.event);
        rig.pass();
        EXPECT_EQ(rig.app.toast->text, f.toast);
        EXPECT_EQ(rig.app.toast->colour, f.colour);
    }
}

TEST(FrameLoop, UpdateEvents) {
    UpdateInfo newer{"nimbra", "Nimbra", "1.3.0", "2 MB", "https://x/u.zip", "notes", true};
    UpdateInfo prefixed = newer;  // a catalogue version that carries its own "v"
    prefixed.version = "v1.4.2";
    UpdateInfo same = newer;
    same.version = "1.2.0";
    same.is_newer = false;
    struct Case {
        UpdateEvent event;
        std::string toast;  // empty: none
        bool dialog_open;
    };
    const Case cases[] = {
        {UpdateChecked{newer}, "Phát hiện bản mới v1.3.0 từ Store!", true},
        {UpdateChecked{prefixed}, "Phát hiện bản mới v1.4.2 từ Store!", true},
        {UpdateChecked{same}, "✓ Đã là bản mới nhất (v1.2.0)", true},
        {UpdateCheckFailed{"Không kết nối được"}, "Lỗi kiểm tra cập nhật: Không kết nối được", false},
        {UpdateProgress{50}, "", false},
        {UpdateDone{"1.3.0"}, "✓ Cập nhật thành công v1.3.0! Nhấn [MENU] để khởi động lại.", false},
        {UpdateDone{"v1.4.2"}, "✓ Cập nhật thành công v1.4.2! Nhấn [MENU] để khởi động lại.", false},
        {UpdateFailed{"Hỏng gói"}, "✕ Lỗi cập nhật: Hỏng gói", false},
    };
    for (const Case& c : cases) {
        ShellRig rig;
        rig.app.update_running = true;
        rig.pass();
        rig.channels.loop.update_sender.send(c.event);
        rig.pass();
        EXPECT_EQ(rig.shell.frames_drawn, 2u);
        EXPECT_EQ(rig.app.update_info.has_value(), c.dialog_open) << c.toast;
        EXPECT_EQ(rig.app.toast ? rig.app.toast->text : "", c.toast);
        if (std::holds_alternative<UpdateProgress>(c.event)) {
            EXPECT_EQ(rig.app.update_percent, 50);
        }
        const bool install_ended = std::holds_alternative<UpdateDone>(c.event) || std::holds_alternative<UpdateFailed>(c.event);
        EXPECT_EQ(rig.app.update_running, !install_ended);
    }
    ShellRig rig;  // an install success closes a dialog opened meanwhile
    rig.app.update_info = newer;
    rig.channels.loop.update_sender.send(UpdateDone{"1.3.0"});
    rig.pass();
    EXPECT_FALSE(rig.app.update_info);
}

TEST(FrameLoop, MenuEndsTheLoopAfterTheRestOfItsPass) {
    ShellRig rig;
    rig.pass();
    testing::internal::CaptureStderr();
    rig.queue({Button::Menu, Button::Select, Button::Y});
    EXPECT_TRUE(rig.pass());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Native] MENU pressed. Exiting cleanly to MainUI.\n[Native] Cursor toggled: false\n");
    EXPECT_FALSE(rig.app.cursor_mode);
    EXPECT_TRUE(rig.app.menu_open);  // handled by the home screen: the menu was still closed
    EXPECT_EQ(rig.shell.frames_drawn, 2u);
    rig.queue({Button::Select});
    EXPECT_FALSE(rig.pass());
    EXPECT_FALSE(rig.app.cursor_mode);  // the last pass does nothing
    EXPECT_EQ(rig.shell.frames_drawn, 2u);
}

TEST(FrameLoop, ThousandButtonsInOnePass) {
    ShellRig rig;
    Page page = test_page("https://a.example/", 400);
    layout_page(page, rig.screen.canvas, rig.shell.layout_width, rig.shell.height, 1.0f);
    rig.app.page = std::move(page);
    rig.app.screen = Screen::Page;
    for (int i = 0; i < 1000; ++i) rig.input.first.send(i % 2 ? Button::R2 : Button::Select);
    testing::internal::CaptureStderr();
    int passes = 0;
    do {
        rig.pass();
        ++passes;
    } while (!rig.shell.backlog.empty() && passes < 1000);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(rig.app.cursor_mode);  // toggled an even number of times
    EXPECT_EQ(rig.app.page->scroll, std::min(500 * 220, rig.app.page->max_scroll));
    EXPECT_EQ(rig.shell.frames_drawn, static_cast<std::uint64_t>(passes));  // every pass with buttons draws
}

// A page long enough that each change of the reading size costs a noticeable layout, drawn once.
void show_long_page(ShellRig& rig) {
    Page page = test_page("https://a.example/", 400);
    layout_page(page, rig.screen.canvas, rig.shell.layout_width, rig.shell.height, 1.0f);
    show_page(rig.app, std::move(page), "https://a.example/");
    rig.pass();
}

// Buttons that each cost a full layout: a pass handles what fits in its time and draws; the rest
// follow in later passes, in order, each pass drawing its frame.
TEST(FrameLoop, SlowButtonsAreSpreadOverPassesInOrder) {
    ShellRig rig;
    show_long_page(rig);
    for (int i = 0; i < 200; ++i) rig.input.first.send(i % 2 ? Button::L1 : Button::R1);
    rig.input.first.send(Button::R1);
    const auto start = std::chrono::steady_clock::now();
    rig.pass();
    const auto first_pass = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(rig.shell.backlog.empty());
    EXPECT_EQ(rig.shell.frames_drawn, 2u);
    EXPECT_LT(first_pass, std::chrono::milliseconds(SANITIZED_BUILD || under_emulator() ? 400 : 100));
    for (int i = 0; i < 1000 && !rig.shell.backlog.empty(); ++i) rig.pass();
    EXPECT_TRUE(rig.shell.backlog.empty());
    EXPECT_EQ(rig.app.font_scale, reading_size_larger(1.0f));  // one R1 more than L1, in order
}

// A MENU behind a long queue of slow buttons ends the program at once: the pass that finds it
// handles it, and the buttons before it that did not fit are dropped.
TEST(FrameLoop, MenuBehindManySlowButtonsEndsTheNextPass) {
    ShellRig rig;
    show_long_page(rig);
    for (int i = 0; i < 1000; ++i) rig.input.first.send(i % 2 ? Button::L1 : Button::R1);
    rig.input.first.send(Button::Menu);
    rig.input.first.send(Button::Select);
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(rig.pass());
    EXPECT_FALSE(rig.pass());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("MENU pressed"), std::string::npos);
    EXPECT_LT(elapsed, std::chrono::milliseconds(SANITIZED_BUILD || under_emulator() ? 400 : 100));
    EXPECT_EQ(rig.shell.backlog, std::deque<Button>{Button::Select});  // what came after waits
}

// The pass in which the drawn toast's time ends draws a frame without it; passes before and
// after draw nothing.
TEST(FrameLoop, ToastIsTakenAwayInThePassItExpires) {
    ShellRig rig;
    rig.pass();
    const std::vector<std::uint32_t> without_toast = rig.screen.fb.back;
    show_toast(rig.app, "✓ Đã tải xong: game.zip (2 MB)", TOAST_SUCCESS);
    rig.app.toast->expires = MonotonicClock::now() + std::chrono::milliseconds(150);
    rig.press({Button::Up});  // cursor mode: a button that changes nothing but the frame
    EXPECT_EQ(rig.shell.frames_drawn, 2u);
    EXPECT_NE(rig.screen.fb.back, without_toast);
    while (MonotonicClock::now() + std::chrono::milliseconds(20) < rig.app.toast->expires) {
        rig.pass();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(rig.shell.frames_drawn, 2u);
    std::this_thread::sleep_until(rig.app.toast->expires);
    rig.pass();
    EXPECT_EQ(rig.shell.frames_drawn, 3u);
    EXPECT_EQ(rig.screen.fb.back, without_toast);
    for (int i = 0; i < 5; ++i) rig.pass();
    EXPECT_EQ(rig.shell.frames_drawn, 3u);
}

}  // namespace
