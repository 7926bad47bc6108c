// Button handling: which context takes a button and what each context does with it.
#include "main/shell/buttons.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

#include "graphics/layout.h"
#include "main/shell/navigation.h"
#include "main/shell/reading_size.h"
#include "main/shell/shell_fixture.h"
#include "main/shell/pictures.h"
#include "main/workers/image_fetch_worker.h"
#include "support/fake_curl.h"
#include "support/occurrences.h"
#include "support/picture_shapes.h"
#include "ui/toast.h"
#include "web_engine/sources/download_preparation.h"
#include "web_engine/clone_page.h"

namespace {

// Destinations in a scratch folder: started downloads really run (against the fake curl).
DownloadRequest request(const TempDir& dir) {
    return DownloadRequest{"https://files.example/game.zip", "game.zip", dir.file("Roms/game.zip"), "ROM",
                           {dir.file("Roms"), dir.file("Downloads")}, 0};
}

UpdateInfo update(bool newer = true) {
    return UpdateInfo{"nimbra", "Nimbra", "1.3.0", "2 MB", "https://files.example/u.zip", "", newer};
}

// Handles buttons directly, without a pass, so nothing a started worker answers is applied.
void handle(ShellRig& rig, std::initializer_list<Button> buttons) {
    for (Button b : buttons) handle_button(b, rig.shell);
}

void show_laid_out(ShellRig& rig, Page page, const std::string& key) {
    layout_page(page, rig.screen.canvas, rig.shell.layout_width, rig.shell.height, rig.app.font_scale);
    show_page(rig.app, std::move(page), key);
}

TEST(Buttons, EveryButtonMarksTheFrameEvenWhenItDoesNothing) {
    ShellRig rig;
    for (int b = 0; b < 16; ++b) {
        if (static_cast<Button>(b) == Button::Menu) continue;
        rig.shell.dirty = false;
        rig.app.screen = Screen::Downloads;
        rig.app.menu_open = false;
        testing::internal::CaptureStderr();
        handle_button(static_cast<Button>(b), rig.shell);
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(rig.shell.dirty) << b;
    }
}

TEST(Buttons, SelectTogglesTheCursorInEveryContext) {
    FakeCurl curl;
    TempDir dir;
    ShellRig rig;
    rig.app.download_request = request(dir);
    testing::internal::CaptureStderr();
    handle(rig, {Button::Select});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Native] Cursor toggled: false\n");
    EXPECT_FALSE(rig.app.cursor_mode);
    EXPECT_TRUE(rig.app.download_request);
    handle(rig, {Button::A});  // still the dialog's: nothing hovered starts the download
    EXPECT_FALSE(rig.app.download_request);
    EXPECT_EQ(rig.app.downloads.size(), 1u);
    EXPECT_TRUE(rig.finish_downloads());
}

// The overlay drawn on top takes the buttons: the update dialog over the download dialog over
// the tools menu over the screen.
TEST(Buttons, TopOverlayTakesTheButtons) {
    TempDir dir;
    ShellRig rig;
    rig.app.menu_open = true;
    rig.app.download_request = request(dir);
    rig.app.update_info = update();
    handle(rig, {Button::Menu});  // never ends the program while an overlay is open
    EXPECT_TRUE(rig.shell.running);
    handle(rig, {Button::B});
    EXPECT_FALSE(rig.app.update_info);
    EXPECT_TRUE(rig.app.download_request);
    handle(rig, {Button::B});
    EXPECT_FALSE(rig.app.download_request);
    EXPECT_TRUE(rig.app.menu_open);
    handle(rig, {Button::Y, Button::Menu});
    EXPECT_FALSE(rig.app.menu_open);
    EXPECT_FALSE(rig.shell.running);
    EXPECT_TRUE(rig.app.downloads.empty());
}

TEST(Buttons, DownloadDialog) {
    FakeCurl curl;
    TempDir dir;
    ShellRig rig;
    rig.app.download_request = request(dir);
    handle(rig, {Button::X});
    EXPECT_EQ(rig.app.download_request->dest_path, dir.file("Downloads/game.zip"));
    rig.hover(hit(HitKind::DownloadFolder));
    handle(rig, {Button::A});
    EXPECT_EQ(rig.app.download_request->dest_path, dir.file("Roms/game.zip"));
    rig.hover(hit(HitKind::UrlBar));  // any other target: nothing
    handle(rig, {Button::A, Button::Y, Button::L1});
    ASSERT_TRUE(rig.app.download_request);
    rig.app.download_request->folders.clear();
    handle(rig, {Button::X});
    EXPECT_EQ(rig.app.download_request->dest_path, dir.file("Roms/game.zip"));
    rig.hover(hit(HitKind::DownloadCancel));
    handle(rig, {Button::A});
    EXPECT_FALSE(rig.app.download_request);

    // Two downloads started in a run get consecutive ids; the dialog's choice is the destination.
    for (int i = 0; i < 2; ++i) {
        rig.app.download_request = request(dir);
        rig.app.download_request->selected = 1;
        rig.app.download_request->dest_path = dir.file("Downloads/game.zip");
        rig.hover(hit(HitKind::DownloadStart));
        handle(rig, {Button::A});
    }
    ASSERT_EQ(rig.app.downloads.size(), 2u);
    EXPECT_EQ(rig.app.downloads[0], (DownloadEntry{"https://files.example/game.zip", "game.zip",
                                                   dir.file("Downloads/game.zip"), std::nullopt, 1, 0, 0, 0, 0}));
    EXPECT_EQ(rig.app.downloads[1].id, 2u);
    EXPECT_EQ(rig.app.next_download_id, 3u);
    EXPECT_EQ(rig.app.toast->text, "⬇ Bắt đầu tải: game.zip...");
    EXPECT_EQ(rig.app.toast->colour, TOAST_INFO);
    EXPECT_TRUE(rig.finish_downloads());
}

TEST(Buttons, ToolsMenuItems) {
    struct Case {
        std::size_t item;
        bool stays_open;
        Screen screen;
    };
    const Case cases[] = {{0, false, Screen::Downloads}, {1, true, Screen::Page}, {2, true, Screen::Page},
                          {5, false, Screen::Home},      {6, false, Screen::Page}, {9, false, Screen::Page}};
    for (const Case& c : cases) {
        ShellRig rig;
        show_laid_out(rig, test_page("https://a.example/"), "https://a.example/");
        rig.app.menu_open = true;
        rig.hover(hit_index(HitKind::MenuItem, c.item));
        handle(rig, {Button::A});
        EXPECT_EQ(rig.app.menu_open, c.stays_open) << c.item;
        EXPECT_EQ(rig.app.screen, c.screen) << c.item;
    }
    ShellRig rig;
    rig.app.menu_open = true;
    rig.hover(hit_index(HitKind::MenuItem, 1));
    for (std::uint8_t expected : {1, 2, 3, 0}) {
        handle(rig, {Button::A});
        EXPECT_EQ(rig.app.search_engine, expected);
    }
    rig.hover(hit_index(HitKind::MenuItem, 2));
    for (float expected : {1.25f, 1.5f, 1.75f, 1.0f}) {
        handle(rig, {Button::A});
        EXPECT_EQ(rig.app.font_scale, expected);
    }
    EXPECT_EQ(rig.app.toast->text, "Cỡ chữ đọc báo: 100% [L1/R1]");
    rig.app.hovered.reset();  // nothing hovered (D-pad mode): A only closes the menu
    handle(rig, {Button::A});
    EXPECT_FALSE(rig.app.menu_open);
    EXPECT_EQ(rig.app.font_scale, 1.0f);
}

TEST(Buttons, ToolsMenuUpdateCheckShowsTheServer) {
    FakeCurl curl;
    ShellRig rig;
    rig.app.menu_open = true;
    rig.hover(hit_index(HitKind::MenuItem, 3));
    handle(rig, {Button::A});
    EXPECT_FALSE(rig.app.menu_open);
    EXPECT_EQ(rig.app.toast->text, "Đang kết nối apps.velmora.vn...");
    EXPECT_TRUE(rig.settle([&] { return rig.app.toast->text.find("Đang kết nối") == std::string::npos; }));
}

// Reload fetches the address the page was requested under, even though the page is cached.
TEST(Buttons, ReloadFetchesTheRequestedAddressAgain) {
    FakeCurl curl;
    ShellRig rig;
    // The page's own url is not what was asked (as with search pages and the error page).
    Page page = test_page("via://error");
    show_laid_out(rig, clone_page(page), "ddg:pho");
    rig.app.page_cache.insert_or_assign("ddg:pho", clone_page(page));
    rig.app.history = {"ddg:pho"};
    curl.make_missing();
    rig.app.menu_open = true;
    rig.hover(hit_index(HitKind::MenuItem, 4));
    handle(rig, {Button::A});
    EXPECT_FALSE(rig.app.menu_open);
    ASSERT_TRUE(rig.shell.pending);
    EXPECT_EQ(rig.shell.pending->url, "ddg:pho");
    EXPECT_TRUE(rig.app.loading);
    EXPECT_EQ(rig.app.page->url, "via://error");  // the old page stays up meanwhile
    EXPECT_EQ(rig.app.history, std::vector<std::string>{"ddg:pho"});
    EXPECT_FALSE(rig.app.page_cache.count("ddg:pho"));
    EXPECT_FALSE(rig.app.page_cache.count("via://error"));  // not put back
    ASSERT_TRUE(rig.finish_load());
    EXPECT_EQ(rig.app.page_key, "ddg:pho");
    // Without curl the reload ends on the error page: shown, but not cached.
    ASSERT_TRUE(rig.app.page->is_error);
    EXPECT_FALSE(rig.app.page_cache.count("ddg:pho"));
}

TEST(Buttons, UpdateDialog) {
    FakeCurl curl;  // the install's download fails: nothing is unpacked
    ShellRig rig;
    rig.app.update_info = update();
    rig.hover(hit(HitKind::UpdateClose));
    handle(rig, {Button::A});
    EXPECT_FALSE(rig.app.update_info);

    rig.app.update_info = update(false);  // a reinstall of the same version is offered too
    rig.app.hovered.reset();
    handle(rig, {Button::A});
    EXPECT_FALSE(rig.app.update_info);
    EXPECT_TRUE(rig.app.update_running);
    EXPECT_EQ(rig.app.update_percent, 10);
    EXPECT_EQ(rig.app.toast->text, "Bắt đầu tải bản cập nhật...");

    // A second install while one runs would write over the first: it does nothing.
    rig.app.update_percent = 50;
    rig.app.toast.reset();
    rig.app.update_info = update();
    rig.hover(hit(HitKind::UpdateInstall));
    handle(rig, {Button::A});
    EXPECT_FALSE(rig.app.update_info);
    EXPECT_EQ(rig.app.update_percent, 50);
    EXPECT_FALSE(rig.app.toast);
    EXPECT_TRUE(rig.settle([&] { return !rig.app.update_running; }));
}

TEST(Buttons, ReadingSizeSteps) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float from, smaller, larger, cycle;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 1.25f, 1.25f},  {1.25f, 1.0f, 1.5f, 1.5f}, {1.5f, 1.25f, 1.75f, 1.75f},
        {1.75f, 1.5f, 1.75f, 1.0f},  {3.0f, 1.5f, 1.75f, 1.0f}, {0.5f, 1.0f, 1.25f, 1.25f},
        {1.36f, 1.25f, 1.5f, 1.5f},  {1.69f, 1.5f, 1.75f, 1.75f}, {nan, 1.0f, 1.75f, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reading_size_smaller(c.from), c.smaller) << c.from;
        EXPECT_EQ(reading_size_larger(c.from), c.larger) << c.from;
        EXPECT_EQ(reading_size_cycle(c.from), c.cycle) << c.from;
    }
}

TEST(Buttons, ReadingSizeKeepsTheRelativeScroll) {
    struct Case {
        Button button;
        float from;
        float position;  // scroll / max_scroll before
        const char* toast;
    };
    const Case cases[] = {{Button::R1, 1.0f, 1.0f, "Cỡ chữ đọc: 125% [L1/R1]"},
                          {Button::L1, 1.5f, 1.0f, "Cỡ chữ đọc: 125% [L1/R1]"},
                          {Button::R1, 1.0f, 0.5f, "Cỡ chữ đọc: 125% [L1/R1]"},
                          {Button::L1, 1.0f, 0.0f, "Cỡ chữ đọc: 100% [L1/R1]"},
                          {Button::R1, 1.75f, 0.3f, "Cỡ chữ đọc: 175% [L1/R1]"}};
    for (const Case& c : cases) {
        ShellRig rig;
        rig.app.font_scale = c.from;
        show_laid_out(rig, test_page("https://a.example/"), "a");
        Page& page = *rig.app.page;
        page.scroll = static_cast<std::int32_t>(std::lround(c.position * static_cast<float>(page.max_scroll)));
        const float ratio = static_cast<float>(page.scroll) / static_cast<float>(page.max_scroll);
        handle(rig, {c.button});
        EXPECT_EQ(page.scroll, static_cast<std::int32_t>(std::round(ratio * static_cast<float>(page.max_scroll))));
        EXPECT_EQ(rig.app.toast->text, c.toast);
    }
    ShellRig rig;  // a page that does not scroll starts at the top
    show_laid_out(rig, test_page("https://a.example/", 1), "a");
    ASSERT_EQ(rig.app.page->max_scroll, 0);
    rig.app.page->scroll = 40;
    handle(rig, {Button::R1});
    EXPECT_EQ(rig.app.page->scroll, 0);
    EXPECT_EQ(rig.app.font_scale, 1.25f);
}

TEST(Buttons, PageScrollingAndLinkSteppingInDpadMode) {
    ShellRig rig;
    rig.app.cursor_mode = false;
    show_laid_out(rig, test_page("https://a.example/"), "a");
    Page& page = *rig.app.page;
    const std::int32_t max = page.max_scroll;
    ASSERT_GT(max, 300);
    struct Step {
        Button button;
        std::int32_t scroll;
    };
    const Step steps[] = {{Button::Up, 0},        {Button::Down, 50},       {Button::R2, 270}, {Button::L2, 50},
                          {Button::L2, 0},        {Button::Up, 0},          {Button::Left, 0}};
    for (const Step& s : steps) {
        handle(rig, {s.button});
        EXPECT_EQ(page.scroll, s.scroll) << static_cast<int>(s.button);
    }
    page.scroll = max - 10;
    handle(rig, {Button::Down});
    EXPECT_EQ(page.scroll, max);
    handle(rig, {Button::R2});
    EXPECT_EQ(page.scroll, max);

    rig.app.link_rects = {{0, 0, 1, 1, "https://l.example/0"}, {0, 0, 1, 1, "https://l.example/1"}};
    for (int i = 0; i < 5; ++i) handle(rig, {Button::Right});
    EXPECT_EQ(page.selected_link, 1u);  // the last link of the last drawn frame
    handle(rig, {Button::Left, Button::Left, Button::Left});
    EXPECT_EQ(page.selected_link, 0u);
    page.selected_link = 7;  // beyond the visible links: A opens the last one
    rig.app.page_cache.insert_or_assign("https://l.example/1", test_page("https://l.example/1"));
    handle(rig, {Button::A});
    EXPECT_EQ(rig.app.page_key, "https://l.example/1");
}

TEST(Buttons, PageButtonsInCursorMode) {
    ShellRig rig;
    show_laid_out(rig, test_page("https://a.example/"), "a");
    rig.app.history = {"a"};
    const std::int32_t scroll = rig.app.page->scroll;
    handle(rig, {Button::Down, Button::Left, Button::Right, Button::Backspace, Button::Space});
    EXPECT_EQ(rig.app.page->scroll, scroll);
    EXPECT_EQ(rig.app.page->selected_link, 0u);

    struct Case {
        HitTarget target;
        Screen screen;
        bool menu_open;
        bool cursor_mode;
    };
    const Case cases[] = {
        {hit(HitKind::UrlBar), Screen::UrlInput, false, true},
        {hit(HitKind::SearchButton), Screen::UrlInput, false, true},
        {hit(HitKind::MenuButton), Screen::Page, true, true},
        {hit(HitKind::ModeToggle), Screen::Page, false, false},
        {hit(HitKind::DownloadsButton), Screen::Downloads, false, true},
        {hit(HitKind::BackButton), Screen::Home, false, true},
        {hit_index(HitKind::HomeTile, 0), Screen::Page, false, true},
    };
    for (const Case& c : cases) {
        ShellRig r;
        show_laid_out(r, test_page("https://a.example/"), "a");
        r.app.history = {"a"};
        r.hover(c.target);
        handle(r, {Button::A});
        EXPECT_EQ(r.app.screen, c.screen) << static_cast<int>(c.target.kind);
        EXPECT_EQ(r.app.menu_open, c.menu_open) << static_cast<int>(c.target.kind);
        EXPECT_EQ(r.app.cursor_mode, c.cursor_mode) << static_cast<int>(c.target.kind);
    }

    // X opens the keyboard unless an image is hovered; an image without an address does nothing.
    rig.app.hovered.reset();
    handle(rig, {Button::X});
    EXPECT_EQ(rig.app.screen, Screen::UrlInput);
    rig.app.screen = Screen::Page;
    rig.hover(hit_index(HitKind::ImageSave, 1));  // a paragraph block: no image address
    handle(rig, {Button::X});
    EXPECT_EQ(rig.app.screen, Screen::Page);
    EXPECT_FALSE(rig.app.download_request);
    handle(rig, {Button::Y});
    EXPECT_TRUE(rig.app.menu_open);
}

TEST(Buttons, ImageFetchStartsOncePerBlock) {
    FakeCurl curl;
    ShellRig rig;
    Page page = test_page("https://a.example/", 2);
    const std::size_t image = add_image(page, "https://img.example/p.png");
    const std::size_t loaded = add_image(page, "https://img.example/q.png");
    page.blocks[loaded].image_loaded = true;
    show_laid_out(rig, std::move(page), "a");
    struct Case {
        std::size_t index;
        bool requested;
    };
    for (const Case& c : {Case{image, true}, Case{loaded, false}, Case{1, false}, Case{99, false}}) {
        rig.hover(hit_index(HitKind::ImageView, c.index));
        handle(rig, {Button::A});
        if (c.index < rig.app.page->blocks.size()) {
            EXPECT_EQ(rig.app.page->blocks[c.index].image_requested, c.requested) << c.index;
        }
    }
    EXPECT_TRUE(std::any_of(rig.app.page->lines.begin(), rig.app.page->lines.end(),
                            [](const DisplayLine& l) { return l.image_loading; }));  // laid out again at once
    EXPECT_TRUE(rig.settle([&] { return !rig.app.page->blocks[image].image_requested; }));
}

// A page writes '&' in its addresses as "&amp;" (or "&#38;"): the picture fetched and the link
// opened ask for the address the page means.
TEST(Buttons, PicturesAndLinksAskForTheAddressesThePageMeant) {
    const std::string page_url = "https://news.example/story";
    const std::string lead = "https://img.example/lead.jpg?w=1200&h=0&s=x9";
    const std::string next = "https://news.example/item?id=1&goto=news";
    FakeCurl curl;
    curl.respond(page_url,
                 "<html><head><meta property=\"og:title\" content=\"Giá vàng hôm nay\">"
                 "<meta property=\"og:image\" content=\"https://img.example/lead.jpg?w=1200&amp;h=0&#38;s=x9\">"
                 "</head><body><p>Giá vàng miếng tăng mạnh trong phiên sáng nay.</p>"
                 "<a href=\"/item?id=1&amp;goto=news\">Bàn luận về giá vàng</a></body></html>");
    curl.respond(lead, std::string(300, 'j'));
    // The picture is fetched, not taken from a cache file an earlier run left.
    struct CacheFile {
        std::string path;
        ~CacheFile() { std::remove(path.c_str()); }
    } cached{image_cache_path(lead)};
    std::remove(cached.path.c_str());
    ShellRig rig;
    navigate_to(page_url, rig.app, rig.shell.pending);
    ASSERT_TRUE(rig.finish_load());
    ASSERT_TRUE(rig.app.page);
    std::optional<std::size_t> image;
    std::optional<std::string> link;
    for (std::size_t i = 0; i < rig.app.page->blocks.size(); ++i) {
        const Block& block = rig.app.page->blocks[i];
        if (block.image_url && !image) image = i;
        if (block.link) link = block.link;
    }
    ASSERT_TRUE(image && link);
    rig.hover(hit_index(HitKind::ImageView, *image));
    handle(rig, {Button::A});
    ASSERT_TRUE(rig.settle([&] { return !rig.app.page->blocks[*image].image_requested; }));
    EXPECT_TRUE(rig.app.page->blocks[*image].image_loaded);
    auto calls = curl.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].back(), lead);

    navigate_to(*link, rig.app, rig.shell.pending);
    ASSERT_TRUE(rig.finish_load());
    calls = curl.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].back(), next);
}

// A picture fetched before whose file cannot be shown keeps its row; A on it fetches the picture
// again (not the cached file), and the new file is shown.
TEST(Buttons, APictureThatCannotBeShownIsFetchedAgain) {
    FakeCurl curl;
    ShellRig rig;
    const std::string url = "https://img.example/again-" + std::to_string(getpid()) + ".png";
    const std::string path = image_cache_path(url);
    std::ofstream(path) << "<html>" << std::string(300, ' ') << "</html>";  // an error page kept as the picture
    curl.respond(url, picture_shapes::zero_png(PngHeader{40, 30, 8, 6, false}) + std::string(100, '\0'));
    Page page = test_page("https://a.example/", 2);
    const std::size_t image = add_image(page, url);
    page.blocks[image].image_loaded = true;
    page.blocks[image].local_path = path;
    testing::internal::CaptureStderr();
    show_laid_out(rig, std::move(page), "a");
    auto picture_line = [&] {
        return *std::find_if(rig.app.page->lines.begin(), rig.app.page->lines.end(),
                             [&](const DisplayLine& l) { return l.block_index == image; });
    };
    // Decoded away from the frame loop first: until then the row says it loads.
    EXPECT_FALSE(picture_line().picture_failed);
    EXPECT_TRUE(rig.settle([&] { return picture_line().picture_failed; }));

    rig.hover(hit_index(HitKind::ImageView, image));
    handle(rig, {Button::A});
    EXPECT_TRUE(rig.app.page->blocks[image].image_requested);
    EXPECT_TRUE(picture_line().image_loading);
    EXPECT_TRUE(rig.settle([&] { return rig.app.page->blocks[image].image_loaded; }));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(curl.calls().size(), 1u);
    EXPECT_TRUE(picture_line().has_image);
    EXPECT_EQ(picture_line().height, 30 + 36);
    // The failure was logged once, when the page was laid out, not on every frame since. (Where
    // decoders cannot be sandboxed, the first decode of the run also says so; that line is not
    // this test's.)
    EXPECT_EQ(occurrences(log, "[Canvas] Image '" + path + "' rejected: "), 1u) << log;
    EXPECT_EQ(occurrences(log, "[WebEngine] Downloading image: "), 1u) << log;
    EXPECT_EQ(occurrences(log, "\n") - occurrences(log, "[Canvas] Pictures are decoded without a sandbox"), 2u) << log;
    std::remove(path.c_str());
}

TEST(Buttons, HomeGridInDpadMode) {
    struct Case {
        std::size_t from;
        Button button;
        std::size_t to;
    };
    const Case cases[] = {{0, Button::Up, 0},     {0, Button::Left, 0},   {3, Button::Right, 3},
                          {4, Button::Left, 4},   {5, Button::Up, 1},     {5, Button::Down, 9},
                          {9, Button::Down, 9},   {11, Button::Right, 11}, {10, Button::Right, 11},
                          {2, Button::Right, 3}};
    for (const Case& c : cases) {
        ShellRig rig;
        rig.app.cursor_mode = false;
        rig.app.selected_tile = c.from;
        handle(rig, {c.button});
        EXPECT_EQ(rig.app.selected_tile, c.to) << c.from << " " << static_cast<int>(c.button);
    }
    ShellRig rig;
    rig.app.cursor_mode = false;
    rig.app.selected_tile = 6;
    rig.app.page_cache.insert_or_assign("https://example.com/6", test_page("https://example.com/6"));
    handle(rig, {Button::A});
    EXPECT_EQ(rig.app.page_key, "https://example.com/6");
    EXPECT_EQ(rig.app.screen, Screen::Page);
}

TEST(Buttons, HomeInCursorMode) {
    ShellRig rig;
    rig.app.page_cache.insert_or_assign("https://example.com/c", test_page("https://example.com/c"));
    rig.app.news.resize(3);
    rig.hover(hit_index(HitKind::NewsRow, 3));  // beyond the headlines now shown
    handle(rig, {Button::A, Button::Up, Button::Left});
    EXPECT_EQ(rig.app.screen, Screen::Home);
    EXPECT_EQ(rig.app.selected_tile, 0u);
    rig.hover(hit(HitKind::BackButton));
    handle(rig, {Button::A});
    EXPECT_EQ(rig.app.screen, Screen::Home);
    rig.hover(hit_index(HitKind::NewsRow, 2));
    handle(rig, {Button::A});
    EXPECT_EQ(rig.app.page_key, "https://example.com/c");
    rig.app.screen = Screen::Home;
    handle(rig, {Button::X});
    EXPECT_EQ(rig.app.screen, Screen::UrlInput);
}

TEST(Buttons, DownloadsScreen) {
    ShellRig rig;
    rig.app.screen = Screen::Downloads;
    auto entry = [](std::uint64_t id, std::uint8_t state) {
        return DownloadEntry{"u", "f" + std::to_string(id), "/d", std::nullopt, id, 0, 0, state, 0};
    };
    rig.app.downloads = {entry(1, 1), entry(2, 0), entry(3, 2), entry(4, 0)};
    handle(rig, {Button::X});
    ASSERT_EQ(rig.app.downloads.size(), 2u);
    EXPECT_EQ(rig.app.downloads[0].id, 2u);
    EXPECT_EQ(rig.app.downloads[1].id, 4u);
    handle(rig, {Button::X});  // nothing left to remove: the toast still shows
    EXPECT_EQ(rig.app.downloads.size(), 2u);
    EXPECT_EQ(rig.app.toast->text, "Đã xóa danh sách tải hoàn tất");
    EXPECT_EQ(rig.app.toast->colour, TOAST_NEUTRAL);
    rig.hover(hit(HitKind::UrlBar));
    handle(rig, {Button::A});
    EXPECT_EQ(rig.app.screen, Screen::Downloads);
    rig.hover(hit(HitKind::DownloadsBack));
    handle(rig, {Button::A});
    EXPECT_EQ(rig.app.screen, Screen::Home);
    show_laid_out(rig, test_page("https://a.example/"), "a");
    rig.app.screen = Screen::Downloads;
    handle(rig, {Button::B});
    EXPECT_EQ(rig.app.screen, Screen::Page);
}

TEST(Buttons, KeyboardSearchSubmit) {
    FakeCurl curl;
    curl.make_missing();  // loads fail at once; only the requested address matters here
    struct Case {
        std::string text;
        std::uint8_t engine;
        std::string address;  // empty: leaves the screen without navigating
    };
    const Case cases[] = {
        {"phở", 0, "google:phở"},          {"phở", 1, "ddg:phở"},
        {"Hà Nội", 2, "wiki:Hà Nội"},      {"linux", 3, "search:linux"},
        {"https://a.example/", 1, "https://a.example/"},
        {"HTTPS://a.example/", 0, "google:HTTPS://a.example/"},
        {"wiki:RetroArch", 0, "google:wiki:RetroArch"},
        {" ", 0, "google: "},              {"", 0, ""},
    };
    for (const Case& c : cases) {
        ShellRig rig;
        rig.app.screen = Screen::UrlInput;
        rig.app.search_engine = c.engine;
        rig.keyboard.text = c.text;
        rig.keyboard.row = 4;
        rig.keyboard.col = 3;  // SEARCH
        handle(rig, {Button::A});
        EXPECT_EQ(rig.keyboard.text, c.text);
        if (c.address.empty()) {
            EXPECT_FALSE(rig.shell.pending);
            EXPECT_EQ(rig.app.screen, Screen::Home);
        } else {
            ASSERT_TRUE(rig.shell.pending) << c.text;
            EXPECT_EQ(rig.shell.pending->url, c.address);
            EXPECT_EQ(rig.app.screen, Screen::UrlInput);  // until the page arrives
            EXPECT_TRUE(rig.finish_load());
        }
    }
}

TEST(Buttons, KeyboardKeys) {
    ShellRig rig;
    rig.app.screen = Screen::UrlInput;
    handle(rig, {Button::A, Button::Right, Button::A, Button::Down, Button::A, Button::Up, Button::Up, Button::A});
    EXPECT_EQ(rig.keyboard.text, "qws2");
    handle(rig, {Button::Y, Button::L1, Button::R1, Button::L2, Button::R2, Button::Space});
    EXPECT_EQ(rig.keyboard.text, "qws2");
    handle(rig, {Button::B, Button::Backspace});
    EXPECT_EQ(rig.keyboard.text, "qw");
    handle(rig, {Button::X});
    EXPECT_EQ(rig.app.screen, Screen::Home);
    rig.app.screen = Screen::UrlInput;
    handle(rig, {Button::B, Button::B, Button::B});
    EXPECT_EQ(rig.keyboard.text, "");
    EXPECT_EQ(rig.app.screen, Screen::Home);
    rig.app.screen = Screen::UrlInput;
    testing::internal::CaptureStderr();
    handle(rig, {Button::Menu});
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(rig.shell.running);
}

}  // namespace

namespace {

// X (or A on the save button) over a picture opens the download dialog for its address.
TEST(Buttons, SavingAPictureOpensTheDownloadDialog) {
    if (!is_downloadable_url("dl:https://img.example/p.png")) GTEST_SKIP() << "download preparation not built in";
    for (Button button : {Button::X, Button::A}) {
        ShellRig rig;
        Page page = test_page("https://a.example/", 2);
        const std::size_t image = add_image(page, "https://img.example/p.png");
        show_laid_out(rig, std::move(page), "a");
        rig.hover(hit_index(HitKind::ImageSave, image));
        handle(rig, {button});
        ASSERT_TRUE(rig.app.download_request);
        EXPECT_EQ(rig.app.download_request->file_name, "p.png");
        EXPECT_EQ(rig.app.screen, Screen::Page);
    }
}

}  // namespace

namespace {

// START submits what the keyboard holds; everywhere else, dialogs over the keyboard included,
// it does what A does.
TEST(Buttons, StartSubmitsOnTheKeyboardAndIsAElsewhere) {
    FakeCurl curl;
    curl.make_missing();
    {
        ShellRig rig;
        rig.app.screen = Screen::UrlInput;
        rig.keyboard.text = "pho";  // the selected key ("q") is not typed
        handle(rig, {Button::Start});
        ASSERT_TRUE(rig.shell.pending);
        EXPECT_EQ(rig.shell.pending->url, "google:pho");
        EXPECT_EQ(rig.keyboard.text, "pho");
        EXPECT_TRUE(rig.finish_load());
    }
    {
        ShellRig rig;  // the keyboard under the tools menu: START picks the hovered item
        rig.app.screen = Screen::UrlInput;
        rig.app.menu_open = true;
        rig.hover(hit_index(HitKind::MenuItem, 0));
        handle(rig, {Button::Start});
        EXPECT_FALSE(rig.app.menu_open);
        EXPECT_EQ(rig.app.screen, Screen::Downloads);
        EXPECT_EQ(rig.keyboard.text, "");
    }
    {
        ShellRig rig;  // home grid in D-pad mode: START opens the selected tile
        rig.app.cursor_mode = false;
        rig.app.selected_tile = 1;
        handle(rig, {Button::Start});
        ASSERT_TRUE(rig.shell.pending);
        EXPECT_EQ(rig.shell.pending->url, rig.app.home_links[1].target);
        EXPECT_TRUE(rig.finish_load());
    }
}

// B over the keyboard cancels a load under way and keeps the text; without a load it deletes.
TEST(Buttons, KeyboardBCancelsALoadAndKeepsTheText) {
    FakeCurl curl;
    curl.add({"google.com", "<html></html>", 0, 0.3, true, ""});
    ShellRig rig;
    rig.app.screen = Screen::UrlInput;
    rig.keyboard.text = "pho";
    handle(rig, {Button::Start});
    ASSERT_TRUE(rig.shell.pending);
    handle(rig, {Button::B});
    EXPECT_FALSE(rig.shell.pending);
    EXPECT_FALSE(rig.app.loading);
    EXPECT_EQ(rig.app.screen, Screen::UrlInput);
    EXPECT_EQ(rig.keyboard.text, "pho");
    handle(rig, {Button::B});
    EXPECT_EQ(rig.keyboard.text, "ph");
    EXPECT_TRUE(rig.settle([] { return page_loads_running() == 0; }));
    EXPECT_EQ(rig.app.screen, Screen::UrlInput);  // the cancelled page never shows
}

// A picture being fetched is not fetched again, from another block with the same address or
// from the same page left and opened again; and at most a few are fetched at once.
TEST(Buttons, PictureBeingFetchedIsNotFetchedTwice) {
    FakeCurl curl;
    curl.add({"img.example", "", 22, 0.3, true, ""});  // fails slowly: no file left in /tmp
    ShellRig rig;
    ASSERT_TRUE(rig.settle([] { return image_fetches_running() == 0; }));
    Page page = test_page("https://a.example/", 2);
    const std::size_t first = add_image(page, "https://img.example/same.png");
    const std::size_t twin = add_image(page, "https://img.example/same.png");
    std::vector<std::size_t> others;
    for (std::size_t i = 0; i < MAX_IMAGE_FETCHES; ++i) {
        others.push_back(add_image(page, "https://img.example/" + std::to_string(i) + ".png"));
    }
    rig.app.page_cache.insert_or_assign("b", test_page("b"));
    show_laid_out(rig, std::move(page), "a");
    rig.app.history = {"a"};
    auto press_image = [&](std::size_t index) {
        rig.hover(hit_index(HitKind::ImageView, index));
        handle(rig, {Button::A});
    };
    press_image(first);
    press_image(twin);
    EXPECT_TRUE(rig.app.page->blocks[first].image_requested);
    EXPECT_FALSE(rig.app.page->blocks[twin].image_requested);
    navigate_to("b", rig.app, rig.shell.pending);  // leave, and come back
    go_back(rig.app, rig.shell.pending);
    ASSERT_EQ(rig.app.page_key, "a");
    press_image(first);
    EXPECT_TRUE(rig.app.page->blocks[first].image_requested);  // kept by the copy, still being fetched
    for (std::size_t index : others) press_image(index);
    EXPECT_EQ(image_fetches_running(), MAX_IMAGE_FETCHES);
    EXPECT_FALSE(rig.app.page->blocks[others.back()].image_requested);  // all fetch threads busy
    ASSERT_TRUE(rig.settle([] { return image_fetches_running() == 0; }));
    EXPECT_EQ(curl.calls().size(), MAX_IMAGE_FETCHES);
}

}  // namespace
