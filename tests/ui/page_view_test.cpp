#include "ui/page_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "graphics/canvas_fixture.h"
#include "graphics/text.h"
#include "main/app_state.h"
#include "ui/page_lines.h"
#include "web_engine/error_page.h"

namespace {

constexpr std::uint32_t BG = 0xFF0B0F19;
constexpr std::uint32_t ACCENT = 0xFF38BDF8;
constexpr std::uint32_t BAR = 0xFF0F172A;
constexpr std::uint32_t BUTTON = 0xFF1E293B;

DisplayLine link_line(std::int32_t y, std::optional<std::string> url, std::int32_t height = 36) {
    DisplayLine line;
    line.text = "link";
    line.link = std::move(url);
    line.y = y;
    line.height = height;
    line.font_size = 15.0f;
    line.color = ACCENT;
    line.is_link = true;
    line.kind = 4;
    return line;
}

DisplayLine placeholder_line(std::int32_t y, std::size_t block, bool loading) {
    DisplayLine line;
    line.text = "caption";
    line.y = y;
    line.height = 48;
    line.font_size = 14.0f;
    line.color = ACCENT;
    line.block_index = block;
    line.image_loading = loading;
    line.kind = 6;
    return line;
}

// A RAM screen cleared like every frame, and a state holding a page with the given lines.
struct PageScreen {
    std::int32_t w, h;
    TestScreen screen;
    AppState app;

    PageScreen(std::int32_t width, std::int32_t height, std::vector<DisplayLine> lines = {})
        : w(width), h(height), screen(static_cast<std::size_t>(width), static_cast<std::size_t>(height), BG) {
        Page page;
        page.site = "example.com";
        page.lines = std::move(lines);
        app.page = std::move(page);
        app.cursor_mode = false;
    }
    void draw() { draw_page(screen.canvas, app, w, h); }
    std::uint32_t at(std::int32_t x, std::int32_t y) const { return screen.at(x, y); }
};

bool same_rect(const LinkRect& a, const LinkRect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h && a.url == b.url;
}

TEST(PageViewTest, NoPageDrawsNothingAndKeepsLinkRects) {
    PageScreen p(1024, 768);
    p.app.page.reset();
    p.app.link_rects = {LinkRect{1, 2, 3, 4, "kept"}};
    p.draw();
    ASSERT_EQ(p.app.link_rects.size(), 1u);
    EXPECT_EQ(p.app.link_rects[0].url, "kept");
    for (std::uint32_t px : p.screen.fb.back) ASSERT_EQ(px, BG);
}

TEST(PageViewTest, LinkRowsRecordRectanglesAndDpadHighlight) {
    PageScreen p(1024, 768, {link_line(10, "https://a"), link_line(56, std::nullopt), link_line(102, "https://c")});
    p.app.page->max_scroll = 200;
    p.app.page->scroll = 20;
    p.app.page->selected_link = 1;
    p.app.link_rects = {LinkRect{0, 0, 0, 0, "stale"}};
    p.draw();

    const std::vector<LinkRect> want = {{44, 100, 916, 36, "https://a"},
                                        {44, 146, 916, 36, ""},
                                        {44, 192, 916, 36, "https://c"}};
    ASSERT_EQ(p.app.link_rects.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(same_rect(p.app.link_rects[i], want[i])) << i;
    EXPECT_FALSE(p.app.hovered.has_value());

    // Idle rows: one-pixel outline, dark fill; the selected one (D-pad mode): two-pixel accent outline.
    for (std::size_t i = 0; i < want.size(); ++i) {
        const std::int32_t mid = want[i].y + 18;
        const bool selected = i == 1;
        EXPECT_EQ(p.at(44, mid), selected ? ACCENT : BUTTON) << i;
        EXPECT_EQ(p.at(45, mid), selected ? ACCENT : BAR) << i;
        EXPECT_EQ(p.at(46, mid), selected ? BUTTON : BAR) << i;
        EXPECT_EQ(p.at(44 + 916 - 1, mid), selected ? ACCENT : BUTTON) << i;
        EXPECT_EQ(p.at(44 + 916, mid), BG) << i;
    }
}

// With the cursor off, selected_link counts the link rows on screen, not the page's links: once
// earlier rows scroll off, 0 names the first visible one.
TEST(PageViewTest, DpadSelectionCountsVisibleRows) {
    struct Case {
        std::int32_t scroll;
        std::size_t selected;
        int want_row;  // index into the page's lines; -1: no row highlighted
    };
    const std::vector<Case> cases = {{0, 0, 0}, {50, 0, 1}, {50, 1, 2}, {100, 0, 2}, {50, 5, -1}};
    for (const Case& c : cases) {
        PageScreen p(1024, 768, {link_line(0, "a"), link_line(46, "b"), link_line(92, "c"), link_line(138, "d")});
        p.app.page->max_scroll = 1000;
        p.app.page->scroll = c.scroll;
        p.app.page->selected_link = c.selected;
        p.draw();
        for (int i = 0; i < 4; ++i) {
            const std::int32_t top = 46 * i - c.scroll + 110;
            if (top + 36 < 110) continue;
            EXPECT_EQ(p.at(45, top + 18), i == c.want_row ? ACCENT : BAR) << c.scroll << " " << c.selected << " " << i;
        }
    }
}

// A heading is underlined on its second-to-last row from column 44 to W - 65; other text lines
// and link rows are not.
TEST(PageViewTest, HeadingUnderline) {
    const std::int32_t w = 1024, h = 768;
    const std::uint32_t sep = 0xFF334155;
    struct Case {
        const char* name;
        std::uint8_t kind;
        bool is_link;
        bool underlined;
    };
    const std::vector<Case> cases = {
        {"heading", 1, false, true}, {"paragraph", 2, false, false}, {"heading link", 1, true, false}};
    for (const Case& c : cases) {
        DisplayLine line;
        line.kind = c.kind;
        line.is_link = c.is_link;
        line.y = 20;
        line.height = 50;  // on screen rows 130 ..< 180
        line.font_size = 20.0f;
        line.color = 0xFFF8FAFC;
        PageScreen p(w, h, {line});
        p.draw();
        const std::int32_t row = 130 + 50 - 2;
        EXPECT_EQ(p.at(44, row) == sep, c.underlined) << c.name;
        EXPECT_EQ(p.at(w - 65, row) == sep, c.underlined) << c.name;
        EXPECT_NE(p.at(w - 64, row), sep) << c.name;
        EXPECT_NE(p.at(43, row), sep) << c.name;
        EXPECT_NE(p.at(500, row + 1), sep) << c.name;
        EXPECT_NE(p.at(500, row - 1), sep) << c.name;
    }
}

// Lines are drawn when any part reaches the column (bottom at 110 or lower) and until one starts
// below H - 46; link rows show which lines were drawn.
TEST(PageViewTest, LineVisibilityBounds) {
    struct Case {
        const char* name;
        std::int32_t y, scroll;
        bool drawn;
    };
    const std::int32_t h = 768;
    const std::vector<Case> cases = {
        {"bottom exactly 110", 0, 36, true},
        {"bottom 109", 0, 37, false},
        {"top exactly H - 46", h - 46 - 110, 0, true},
        {"top H - 45", h - 45 - 110, 0, false},
        {"top far below", 5000, 0, false},
    };
    for (const Case& c : cases) {
        PageScreen p(1024, h, {link_line(c.y, "u")});
        p.app.page->max_scroll = 1000;
        p.app.page->scroll = c.scroll;
        p.draw();
        EXPECT_EQ(p.app.link_rects.size(), c.drawn ? 1u : 0u) << c.name;
    }

    // The walk ends at the first line below the view; earlier ones are all there.
    PageScreen p(1024, h, {link_line(0, "a"), link_line(300, "b"), link_line(h - 45 - 110, "c"), link_line(h, "d")});
    p.draw();
    ASSERT_EQ(p.app.link_rects.size(), 2u);
    EXPECT_EQ(p.app.link_rects[1].url, "b");
}

TEST(PageViewTest, ScrollIsClampedAndStored) {
    struct Case {
        std::int32_t scroll, max_scroll, want;
    };
    for (const Case c : {Case{500, 100, 100}, Case{-5, 100, 0}, Case{50, 100, 50}, Case{7, 0, 0}}) {
        PageScreen p(1024, 768);
        p.app.page->scroll = c.scroll;
        p.app.page->max_scroll = c.max_scroll;
        p.draw();
        EXPECT_EQ(p.app.page->scroll, c.want) << c.scroll << " " << c.max_scroll;
    }
}

TEST(PageViewTest, BackPillLabelFollowsHistory) {
    struct Case {
        std::size_t history;
        const char* label;
    };
    for (const Case c : {Case{0, "← [B] Trang chủ"}, Case{1, "← [B] Trang chủ"}, Case{2, "← [B] Quay lại"}}) {
        PageScreen p(1024, 768);
        p.app.history.assign(c.history, "h");
        p.draw();
        const std::int32_t tw = text_width(p.screen.canvas, c.label, 14.0f);
        // Back pill (44, 66, tw + 24, 32), gap of 12, then the site pill from tw + 80.
        EXPECT_EQ(p.at(44 + tw + 24 - 4, 82), BUTTON) << c.label;
        EXPECT_EQ(p.at(44 + tw + 24, 82), BG) << c.label;
        EXPECT_EQ(p.at(tw + 79, 82), BG) << c.label;
        EXPECT_EQ(p.at(tw + 82, 82), BUTTON) << c.label;
    }
}

TEST(PageViewTest, HoverTargets) {
    const std::int32_t w = 1024, h = 768;
    // A link row on screen at 200..236, a placeholder at 300..342 for block 7.
    const std::vector<DisplayLine> lines = {link_line(90, "https://x"), placeholder_line(190, 7, false)};
    struct Case {
        const char* name;
        float cx, cy;
        bool cursor_mode;
        std::optional<HitTarget> want;
    };
    const std::vector<Case> cases = {
        {"back pill", 50, 80, true, hit(HitKind::BackButton)},
        {"link row", 300, 210, true, hit_link("https://x")},
        {"link row edges included", 44 + 916, 236, true, hit_link("https://x")},
        {"just right of link row", 44 + 917, 236, true, std::nullopt},
        {"fraction dropped", 43.9f, 210, true, std::nullopt},
        {"placeholder body", 300, 320, true, hit_index(HitKind::ImageView, 7)},
        {"view button", w - 200, 320, true, hit_index(HitKind::ImageView, 7)},
        {"save button", w - 100, 320, true, hit_index(HitKind::ImageSave, 7)},
        {"d-pad mode", 300, 210, false, std::nullopt},
        {"empty space", 300, 270, true, std::nullopt},
    };
    for (const Case& c : cases) {
        PageScreen p(w, h, lines);
        p.app.cursor_mode = c.cursor_mode;
        p.app.cursor_x = c.cx;
        p.app.cursor_y = c.cy;
        p.draw();
        EXPECT_EQ(p.app.hovered, c.want) << c.name;
    }

    // Hovered elements take their hovered colours.
    PageScreen p(w, h, lines);
    p.app.cursor_mode = true;
    p.app.cursor_x = 50;
    p.app.cursor_y = 80;
    p.draw();
    EXPECT_EQ(p.at(46, 82), 0xFF27354Eu);
    EXPECT_EQ(p.at(44, 82), ACCENT);
}

TEST(PageViewTest, PlaceholderButtons) {
    const std::int32_t w = 1024, h = 768;
    struct Case {
        const char* name;
        bool loading;
        float cx;
        std::uint32_t save_fill;
    };
    const std::vector<Case> cases = {
        {"idle", false, 10, 0xFF065F46},
        {"save hovered", false, static_cast<float>(w - 100), 0xFF047857},
        {"loading has no buttons", true, 10, 0xFF141F32},
    };
    for (const Case& c : cases) {
        PageScreen p(w, h, {placeholder_line(0, 3, c.loading)});  // on screen at 110
        p.app.cursor_mode = true;
        p.app.cursor_x = c.cx;
        p.app.cursor_y = 130;
        p.draw();
        EXPECT_EQ(p.at(w - 136 + 3, 110 + 7 + 14), c.save_fill) << c.name;
        EXPECT_EQ(p.at(w - 136, 110 + 7 + 14), c.loading ? 0xFF141F32u : 0xFF10B981u) << c.name;
        EXPECT_EQ(p.at(w - 218, 110 + 7 + 14), c.loading ? 0xFF141F32u : ACCENT) << c.name;
        EXPECT_EQ(p.at(w - 218 + 3, 110 + 7 + 14), c.loading ? 0xFF141F32u : BUTTON) << c.name;
        // The body takes its hovered fill whenever the cursor is inside it, buttons included.
        EXPECT_EQ(p.at(47, 130), c.cx < 44 ? 0xFF141F32u : 0xFF243654u) << c.name;
    }
}

TEST(PageViewTest, PlaceholderMessageIsShortenedByCharacters) {
    const std::string before = "[ẢNH] Xem: ";
    const std::string after = " • Nhấn [A] để tải";
    struct Case {
        std::string caption;
        std::string want;
    };
    std::string three_byte_17;
    for (int i = 0; i < 17; ++i) three_byte_17 += "ả";
    const std::vector<Case> cases = {
        {"", "[ẢNH] Ảnh minh họa • Nhấn [A] để tải"},
        {std::string(17, 'a'), before + std::string(17, 'a') + after},  // 46 characters
        {std::string(18, 'a'), before + std::string(18, 'a') + " • Nhấn [A] để..."},
        {three_byte_17, before + three_byte_17 + after},
        {three_byte_17 + "b", before + three_byte_17 + "b • Nhấn [A] để..."},
    };
    for (const Case& c : cases) {
        LineScratch scratch;
        placeholder_message(c.caption, scratch);
        EXPECT_EQ(scratch.message, c.want) << c.caption;
    }
}

// Thumb: track H - 158 tall from row 110; its length follows the visible share of the content,
// never below 32; column W - 10 lies inside the thumb's full height.
TEST(PageViewTest, ScrollThumb) {
    const std::int32_t w = 1024, h = 720;
    struct Case {
        std::int32_t content_height, max_scroll, scroll;
        std::int32_t want_top, want_len;  // want_len 0: no thumb
    };
    const std::vector<Case> cases = {
        {52, 0, 0, 0, 0},
        {606, 100, 0, 110, 562},
        {1212, 1000, 500, 250, 281},
        {100000, 99000, 99000, 640, 32},
        {100000, 99000, 0, 110, 32},
    };
    for (const Case& c : cases) {
        PageScreen p(w, h);
        p.app.page->content_height = c.content_height;
        p.app.page->max_scroll = c.max_scroll;
        p.app.page->scroll = c.scroll;
        p.draw();
        std::int32_t first = -1, len = 0;
        for (std::int32_t y = 0; y < h; ++y) {
            if (p.at(w - 10, y) != ACCENT) continue;
            if (first < 0) first = y;
            ++len;
        }
        EXPECT_EQ(len, c.want_len) << c.content_height;
        if (c.want_len > 0) {
            EXPECT_EQ(first, c.want_top) << c.content_height;
        } else {
            EXPECT_EQ(p.at(w - 12, 110), BUTTON);
            EXPECT_EQ(p.at(w - 9, h - 49), BUTTON);
            EXPECT_EQ(p.at(w - 13, 300), BG);
            EXPECT_EQ(p.at(w - 8, 300), BG);
            EXPECT_EQ(p.at(w - 12, h - 48), BG);
        }
    }
}

TEST(PageViewTest, FooterBarAndScalePercent) {
    PageScreen p(1024, 768);
    p.draw();
    EXPECT_EQ(p.at(0, 768 - 41), BG);
    EXPECT_EQ(p.at(0, 768 - 40), 0xFF334155u);
    EXPECT_EQ(p.at(1023, 768 - 40), 0xFF334155u);
    EXPECT_EQ(p.at(0, 768 - 39), BAR);
    EXPECT_EQ(p.at(1023, 767), BAR);

    struct Case {
        float scale;
        const char* want;
    };
    for (const Case c : {Case{1.0f, "100"}, Case{1.25f, "125"}, Case{0.125f, "12"}, Case{0.375f, "38"},
                         Case{2.5f, "250"}, Case{0.875f, "88"}, Case{3.0f, "300"}}) {
        EXPECT_EQ(font_scale_percent(c.scale), c.want) << c.scale;
    }
}

// A picture narrower than the column is centred; its corners are cut on a radius of 8 and its
// pixels are blended by their alpha.
TEST(PageViewTest, PictureCornersAndAlpha) {
    const std::int32_t w = 1024, h = 768;
    const std::uint32_t red = 0xFFFF0000;
    CanvasImage image;
    image.width = 40;
    image.height = 30;
    image.pixels.assign(40 * 30, red);
    image.pixels[15 * 40 + 20] = 0x00FF0000;  // fully transparent
    image.pixels[15 * 40 + 21] = 0x80FF0000;  // half

    DisplayLine line;
    line.kind = 6;
    line.has_image = true;
    line.image_path = "/tmp/picture-under-test.png";
    line.y = 0;
    line.height = 30 + 16;
    PageScreen p(w, h, {line});
    store_canvas_image(p.screen.canvas.image_cache, *line.image_path, image);
    p.draw();

    const std::int32_t ix = 44 + (w - 108 - 40) / 2, iy = 110 + 4;
    EXPECT_EQ(p.at(ix + 1, iy + 1), BG);    // cut corner
    EXPECT_EQ(p.at(ix + 38, iy + 28), BG);  // cut corner, bottom right
    EXPECT_EQ(p.at(ix + 4, iy + 4), red);
    EXPECT_EQ(p.at(ix + 35, iy + 25), red);
    EXPECT_EQ(p.at(ix - 1, iy + 15), BG);
    EXPECT_EQ(p.at(ix, iy + 15), 0xFF334155u);  // frame
    EXPECT_EQ(p.at(ix + 20, iy + 15), BG);
    // (255 * 128 + 11 * 127) / 255 = 133, (15 * 127) / 255 = 7, (25 * 127) / 255 = 12
    EXPECT_EQ(p.at(ix + 21, iy + 15), 0xFF85070Cu);

}

// Rightmost column in rows [y0, y1) between x0 and x1 whose pixel is `colour`; -1 when none.
std::int32_t rightmost(const PageScreen& p, std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1,
                       std::uint32_t colour) {
    std::int32_t found = -1;
    for (std::int32_t y = y0; y < y1; ++y) {
        for (std::int32_t x = x0; x < x1; ++x) {
            if (p.at(x, y) == colour) found = std::max(found, x);
        }
    }
    return found;
}

// A picture fetched but not shown keeps its row: the box with a note saying so, the view and
// save buttons (so it can be fetched again), and its caption under them. This holds for a line
// laid out as failed and for a picture line whose decode failed since (its file has gone).
TEST(PageViewTest, PictureThatCannotBeShownKeepsItsRow) {
    const std::int32_t w = 1024, h = 768;
    const std::uint32_t text = 0xFFF1F5F9, dim = 0xFF94A3B8;
    DisplayLine failed;
    failed.kind = 6;
    failed.picture_failed = true;
    failed.image_path = "/nonexistent/failed.png";
    failed.text = "Ảnh: cầu Long Biên";
    failed.block_index = 4;
    failed.height = 70;
    DisplayLine gone = failed;
    gone.picture_failed = false;
    gone.has_image = true;
    gone.image_path = "/nonexistent/gone.png";
    gone.height = 376;
    for (const DisplayLine& line : {failed, gone}) {
        SCOPED_TRACE(*line.image_path);
        PageScreen p(w, h, {line});  // on screen at 110
        store_picture(p.screen.canvas.image_cache, *line.image_path, load_picture(*line.image_path, 600));
        p.app.cursor_mode = true;
        p.app.cursor_x = static_cast<float>(w - 100);
        p.app.cursor_y = 130;
        p.draw();
        EXPECT_TRUE(p.screen.canvas.image_cache.wanted.empty());
        EXPECT_EQ(p.app.hovered, hit_index(HitKind::ImageSave, 4));
        EXPECT_EQ(p.at(w - 218 + 3, 110 + 7 + 14), BUTTON);       // view button
        EXPECT_EQ(p.at(w - 136 + 3, 110 + 7 + 14), 0xFF047857u);  // save button, hovered
        // The note, in full, in the box.
        const std::int32_t note_width =
            text_width(p.screen.canvas, "[ẢNH] Không thể hiển thị ảnh • Nhấn [A] để tải lại", 14.0f);
        EXPECT_NEAR(rightmost(p, 60, w - 218, 110, 152, text), 60 + note_width, 2);
        // The caption, centred in the column below the box.
        const std::int32_t caption_width = text_width(p.screen.canvas, line.text, 13.0f);
        EXPECT_NEAR(rightmost(p, 44, w - 44, 110 + 48, 110 + 70, dim), 44 + (w - 108 + caption_width) / 2, 2);

        p.app.cursor_x = 300;
        p.draw();
        EXPECT_EQ(p.app.hovered, hit_index(HitKind::ImageView, 4));
    }
}

// A picture whose pixels made room, scrolled back into view, is not decoded while the frame is
// drawn: its row keeps the picture's place, shows that it loads with the caption where it stays,
// and the picture is asked for at the size it was shown.
TEST(PageViewTest, PictureWhosePixelsMadeRoomKeepsItsPlaceWhileAskedForAgain) {
    const std::int32_t w = 1024, h = 768;
    DisplayLine line;
    line.kind = 6;
    line.has_image = true;
    line.image_path = "/tmp/picture-made-room.png";
    line.text = "Ảnh: cầu Long Biên";
    line.height = 200 + 36;
    DisplayLine below;
    below.kind = 2;
    below.text = "Đoạn sau";
    below.y = line.height + 12;
    below.height = 24;
    below.font_size = 16.0f;
    below.color = 0xFFE2E8F0;
    PageScreen p(w, h, {line, below});
    ImageCache& cache = p.screen.canvas.image_cache;
    CanvasImage image;
    image.width = 300;
    image.height = 200;
    image.pixels.assign(300 * 200, 0xFFFF0000);
    store_canvas_image(cache, *line.image_path, image);
    // Its pixels make room for others; its size stays known.
    const std::size_t others = IMAGE_CACHE_BYTES / (300 * 200 * 4) + 1;
    for (std::size_t i = 0; i < others; ++i) store_canvas_image(cache, "/tmp/other-" + std::to_string(i), image);
    ASSERT_EQ(cache.entries.count(*line.image_path), 0u);
    p.draw();
    EXPECT_EQ(cache.wanted, (std::vector<WantedPicture>{{*line.image_path, w - 108, PictureSize{300, 200}}}));
    const std::int32_t note_width = text_width(p.screen.canvas, "Đang tải ảnh về máy... Vui lòng đợi", 14.0f);
    EXPECT_NEAR(rightmost(p, 60, w - 44, 110, 152, 0xFF38BDF8u), 60 + note_width, 2);
    // The caption sits under where the picture shows, not under the note.
    const std::int32_t caption_width = text_width(p.screen.canvas, line.text, 13.0f);
    EXPECT_NEAR(rightmost(p, 44, w - 44, 110 + 200 + 4, 110 + 236, 0xFF94A3B8u), 44 + (w - 108 + caption_width) / 2,
                2);
    EXPECT_EQ(rightmost(p, 44, w - 44, 110 + 48, 110 + 200, 0xFF94A3B8u), -1);
    EXPECT_EQ(p.app.page->lines[1].y, line.height + 12);  // nothing below moved

    // Once its decode is stored, the picture shows again at its place.
    take_wanted_pictures(cache, 3);
    store_picture(cache, *line.image_path, PictureLoad{image, {}});
    p.draw();
    EXPECT_EQ(p.at(44 + (w - 108 - 300) / 2 + 150, 110 + 4 + 100), 0xFFFF0000u);
    EXPECT_TRUE(cache.wanted.empty());
}

// Whatever a page's texts hold, nothing of them is drawn in the margins beside the column or
// under the scroll bar.
TEST(PageViewTest, TextStaysInsideTheColumn) {
    const std::int32_t w = 1024, h = 768;
    const std::string address = "https://tin-tuc.example.vn/" + std::string(200, 'a') + "/bai-viet-rat-dai.html";
    DisplayLine caption;
    caption.kind = 6;
    caption.has_image = true;
    caption.image_path = "/tmp/caption-under-test.png";
    caption.text = "Ảnh: " + address;
    caption.y = 0;
    caption.height = 30 + 36;
    struct Case {
        std::string name;
        Page page;
        std::vector<DisplayLine> lines;
    };
    std::vector<Case> cases;
    cases.push_back({"error page of a long address", error_page(address), {}});
    cases.push_back({"picture with a long caption", Page{}, {caption}});
    // A line laid out for a wider screen, drawn before the page is laid out again.
    DisplayLine meta;
    meta.kind = 5;
    meta.text = "Thông báo kết nối • " + address;
    meta.y = 0;
    meta.height = 22;
    meta.font_size = 13.0f;
    meta.color = 0xFF94A3B8;
    cases.push_back({"line wider than the column", Page{}, {meta}});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageScreen p(w, h, c.lines);
        c.page.site = "tin-tuc.example.vn";
        if (c.lines.empty()) p.app.page = std::move(c.page);
        CanvasImage image;
        image.width = 40;
        image.height = 30;
        image.pixels.assign(40 * 30, 0xFFFF0000);
        store_canvas_image(p.screen.canvas.image_cache, *caption.image_path, image);
        p.draw();
        ASSERT_FALSE(p.app.page->lines.empty());
        for (std::int32_t y = 110; y < h - 40; ++y) {
            for (std::int32_t x = 0; x < w; ++x) {
                const bool margin = x < 44 || (x >= w - 44 && x < w - 13);
                if (margin) {
                    ASSERT_EQ(p.at(x, y), BG) << x << ',' << y;
                }
            }
        }
    }
}

TEST(PageViewTest, EmptyPageAndLayoutOnDemand) {
    const std::int32_t w = 1024, h = 768;
    PageScreen empty(w, h);
    empty.app.link_rects = {LinkRect{}};
    empty.draw();
    EXPECT_TRUE(empty.app.page->lines.empty());
    EXPECT_TRUE(empty.app.link_rects.empty());

    // 10000 blocks: laid out on the first draw; every link row on screen, and only those, has a rect.
    PageScreen p(w, h);
    for (int i = 0; i < 10000; ++i) {
        Block b;
        b.kind = i % 3 == 0 ? BlockKind::Link : BlockKind::Paragraph;
        b.text = "block " + std::to_string(i);
        if (b.kind == BlockKind::Link) b.link = "https://example.com/" + std::to_string(i);
        p.app.page->blocks.push_back(std::move(b));
    }
    for (std::int32_t scroll : {0, 123457, 1 << 30}) {
        p.app.page->scroll = scroll;
        p.draw();
        const Page& page = *p.app.page;
        ASSERT_FALSE(page.lines.empty());
        EXPECT_LE(page.scroll, page.max_scroll);
        std::vector<std::string> want;
        for (const DisplayLine& line : page.lines) {
            const std::int32_t top = line.y - page.scroll + 110;
            if (line.is_link && top + line.height >= 110 && top <= h - 46) want.push_back(*line.link);
        }
        ASSERT_FALSE(want.empty());
        ASSERT_EQ(p.app.link_rects.size(), want.size()) << scroll;
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(p.app.link_rects[i].url, want[i]);
    }
}

}  // namespace
