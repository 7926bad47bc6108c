// A user's way through the program in one process: the real frame loop, buttons and navigation
// over a RAM screen, pages from the fake curl, and the frames compared at each step.
#include <gtest/gtest.h>

#include "main/shell/shell_fixture.h"
#include "support/fake_curl.h"

namespace {

std::string listing() {
    std::string html = "<html><head><title>Tin mới</title></head><body><section class=\"list-news\">";
    for (int i = 1; i <= 10; ++i) {
        const std::string n = std::to_string(i);
        html += "<article class=\"item-news\"><h3 class=\"title-news\"><a href=\"/story-" + n + ".html\">Tin số " + n +
                ": Hà Nội mở thêm tuyến xe buýt điện nối các khu đô thị phía Tây</a></h3><p class=\"description\">"
                "Sở Giao thông cho biết tuyến mới chạy từ sáng mai.</p></article>";
    }
    return html + "</section></body></html>";
}

std::string story() {
    std::string html = "<html><head><title>Xe buýt điện</title></head><body><article><h1>Hà Nội mở thêm tuyến xe buýt "
                       "điện</h1>";
    for (int i = 0; i < 12; ++i) {
        html += "<p>Đoạn " + std::to_string(i) + ": tuyến xe buýt điện mới nối trung tâm với các khu đô thị phía Tây, "
                "giúp người dân đi lại thuận tiện hơn trong giờ cao điểm.</p>";
    }
    return html + "</article></body></html>";
}

TEST(Journey, FramesFollowTheUser) {
    FakeCurl curl;
    curl.respond("https://example.com/2", listing());
    curl.respond_containing("https://example.com/story-", story());
    ShellRig rig;
    const auto frame = [&] { return rig.screen.fb.back; };
    testing::internal::CaptureStderr();

    rig.pass();
    const auto home = frame();
    rig.press({Button::Select, Button::Right, Button::Right, Button::A});  // D-pad mode, third tile
    const auto loading = frame();
    EXPECT_NE(loading, home);  // the loading box over the home screen
    EXPECT_EQ(rig.app.screen, Screen::Home);
    ASSERT_TRUE(rig.finish_load());
    const auto list = frame();
    EXPECT_EQ(rig.app.screen, Screen::Page);
    EXPECT_NE(list, loading);

    rig.press({Button::R2});
    const auto scrolled = frame();
    EXPECT_NE(scrolled, list);
    ASSERT_FALSE(rig.app.link_rects.empty());
    const std::string link = rig.app.link_rects.front().url;
    rig.press({Button::A});
    ASSERT_TRUE(rig.shell.pending);
    EXPECT_EQ(rig.shell.pending->url, link);
    ASSERT_TRUE(rig.finish_load());
    const auto article = frame();
    EXPECT_NE(article, scrolled);

    rig.press({Button::B});  // back to the listing, from the cache, where it was left
    EXPECT_FALSE(rig.shell.pending);
    EXPECT_EQ(frame(), scrolled);

    rig.press({Button::X});
    const auto keyboard = frame();
    EXPECT_EQ(rig.app.screen, Screen::UrlInput);
    EXPECT_NE(std::count(keyboard.begin(), keyboard.end(), Palette::BACKDROP_KEYBOARD), 0);
    rig.press({Button::Right, Button::Right, Button::A});  // "e"
    EXPECT_NE(frame(), keyboard);
    curl.make_missing();  // the search page's own fetches are not what this test is about
    rig.press({Button::Down, Button::Down, Button::Down, Button::Right, Button::A});  // SEARCH
    ASSERT_TRUE(rig.shell.pending);
    EXPECT_EQ(rig.shell.pending->url, "google:e");
    ASSERT_TRUE(rig.finish_load());
    EXPECT_EQ(rig.app.screen, Screen::Page);

    rig.press({Button::Menu});
    EXPECT_FALSE(rig.pass());
    testing::internal::GetCapturedStderr();
}

}  // namespace
