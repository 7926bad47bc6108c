// What one element draws stays inside its own box: page lines between the separator and the
// footer, the address inside the URL box, a link row's text inside its row.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame_fixture.h"
#include "graphics/text.h"
#include "ui/downloads_status.h"
#include "ui/header.h"
#include "ui/page_view.h"

namespace {

constexpr std::uint32_t RED = 0xFFFF0000;
constexpr std::int32_t SCROLL = 500;
const std::string PICTURE = "/tmp/screen-bounds-picture.png";

struct Size {
    std::int32_t w, h;
};
constexpr Size SIZES[] = {{1280, 720}, {1024, 768}};

// A line whose screen top (with the page scrolled by SCROLL) is `top`.
DisplayLine line_at(std::int32_t top, std::int32_t height, std::uint8_t kind) {
    DisplayLine line;
    line.text = "Dòng chữ bị cắt ngang gyp";
    line.y = top - 110 + SCROLL;
    line.height = height;
    line.font_size = 30.0f;
    line.color = 0xFFE2E8F0;
    line.kind = kind;
    return line;
}

DisplayLine picture_at(std::int32_t top) {
    DisplayLine line = line_at(top, 316, 6);
    line.has_image = true;
    line.image_path = PICTURE;
    line.text = "Chú thích ảnh";
    return line;
}

DisplayLine link_at(std::int32_t top, std::string text = "Liên kết bị cuộn qua") {
    DisplayLine line = line_at(top, 36, 4);
    line.text = std::move(text);
    line.is_link = true;
    line.link = "https://example.com/link";
    line.font_size = 15.0f;
    return line;
}

// The page screen with the given lines, scrolled by SCROLL, a red 600 x 300 picture in the cache.
struct PageFrame : FrameScreen {
    PageFrame(Size size, std::vector<DisplayLine> lines)
        : FrameScreen(static_cast<std::size_t>(size.w), static_cast<std::size_t>(size.h)) {
        Page page;
        page.url = "https://example.com/page";
        page.site = "example.com";
        page.lines = std::move(lines);
        page.content_height = 4000;
        page.max_scroll = 3000;
        page.scroll = SCROLL;
        app.page = std::move(page);
        app.history = {"https://example.com/page"};
        app.screen = Screen::Page;
        app.cursor_mode = false;
        CanvasImage image;
        image.width = 600;
        image.height = 300;
        image.pixels.assign(600 * 300, RED);
        store_canvas_image(screen.canvas.image_cache, PICTURE, image);
    }
};

// Rows y0 ..< y1 that differ between two frames of the same size.
std::vector<std::int32_t> differing_rows(const FrameScreen& a, const FrameScreen& b, std::int32_t y0, std::int32_t y1) {
    std::vector<std::int32_t> rows;
    const auto w = static_cast<std::int32_t>(a.screen.fb.width);
    for (std::int32_t y = y0; y < y1; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            if (a.at(x, y) != b.at(x, y)) {
                rows.push_back(y);
                break;
            }
        }
    }
    return rows;
}

// Lines scrolled across the top (over the header, pills and separator) or cut by the footer
// leave those rows exactly as a page without lines draws them, and still show in between.
TEST(ScreenBounds, PageLinesStayBetweenSeparatorAndFooter) {
    struct Case {
        const char* name;
        std::vector<DisplayLine> (*lines)(Size);
        std::int32_t shows_row;  // a row between separator and footer where the lines draw
    };
    const Case cases[] = {
        {"picture over the header", [](Size) { return std::vector{picture_at(20)}; }, 200},
        {"link row across the separator", [](Size) { return std::vector{link_at(88)}; }, 108},
        {"text and heading across the separator",
         [](Size) { return std::vector{line_at(80, 40, 2), line_at(121, 30, 1)}; }, 107},
        {"placeholder across the footer", [](Size s) { return std::vector{line_at(s.h - 60, 42, 6)}; }, -60},
        {"text across the footer", [](Size s) { return std::vector{line_at(s.h - 50, 40, 2)}; }, -42},
        {"picture across the footer", [](Size s) { return std::vector{picture_at(s.h - 120)}; }, -50},
    };
    for (const Size size : SIZES) {
        PageFrame bare(size, {});
        bare.render();
        for (const Case& c : cases) {
            PageFrame frame(size, c.lines(size));
            frame.render();
            const std::string where = std::string(c.name) + " at " + std::to_string(size.w);
            EXPECT_EQ(differing_rows(bare, frame, 0, 107), std::vector<std::int32_t>{}) << where;
            EXPECT_EQ(differing_rows(bare, frame, size.h - 40, size.h), std::vector<std::int32_t>{}) << where;
            const std::int32_t shows = c.shows_row < 0 ? size.h + c.shows_row : c.shows_row;
            EXPECT_EQ(differing_rows(bare, frame, shows, shows + 1), std::vector<std::int32_t>{shows}) << where;
        }
    }
}

// A link row hidden under the pills or the footer is not what the cursor points at there.
TEST(ScreenBounds, HiddenPartOfALineIsNotPointedAt) {
    for (const Size size : SIZES) {
        struct Case {
            std::int32_t link_top, cy;
            bool link;
        };
        const Case cases[] = {{80, 80, false}, {80, 107, true}, {size.h - 50, size.h - 40, false},
                              {size.h - 50, size.h - 41, true}};
        for (const Case& c : cases) {
            PageFrame frame(size, {link_at(c.link_top)});
            frame.cursor_at(60, static_cast<float>(c.cy));
            frame.render();
            ASSERT_EQ(frame.app.link_rects.size(), 1u);
            const bool on_link = frame.app.hovered && frame.app.hovered->kind == HitKind::Link;
            EXPECT_EQ(on_link, c.link) << size.w << " " << c.link_top << " " << c.cy;
            if (c.cy == 80) {
                ASSERT_TRUE(frame.app.hovered);
                EXPECT_EQ(frame.app.hovered->kind, HitKind::BackButton);
            }
        }
    }
}

// A long address is cut to the URL box with "..." and keeps the box's inner margin: outside
// the box, and in the margin inside its right edge, the header is the same for a short and a
// 300-character address, idle or hovered, and the long one's text reaches up to that margin.
TEST(ScreenBounds, AddressStaysInsideTheUrlBox) {
    constexpr std::int32_t MARGIN = 8;
    const std::string long_url = "https://example.com/" + std::string(280, 'w');
    for (const Size size : SIZES) {
        const std::int32_t bw = url_box_width(size.w);
        const std::int32_t text_end = 110 + bw - MARGIN;
        for (const bool hovered : {false, true}) {
            std::vector<std::uint32_t> header[2];
            for (const std::string& url : {std::string("https://a.vn/"), long_url}) {
                PageFrame frame(size, {});
                frame.app.page->url = url;
                if (hovered) frame.cursor_at(120, 20);
                frame.render();
                const auto& px = frame.pixels();
                header[url == long_url].assign(px.begin(), px.begin() + size.w * 56);
                if (url != long_url) continue;
                // Text ink (the closing dots) just before the margin.
                bool ink = false;
                for (std::int32_t x = text_end - 24; x < text_end; ++x) {
                    for (std::int32_t y = 20; y < 36; ++y) ink = ink || frame.at(x, y) == 0xFFF1F5F9u;
                }
                EXPECT_TRUE(ink) << size.w << " " << hovered;
            }
            for (std::int32_t y = 0; y < 56; ++y) {
                for (std::int32_t x = 0; x < size.w; ++x) {
                    if (x >= 110 && x < text_end && y >= 10 && y < 46) continue;
                    const auto i = static_cast<std::size_t>(y * size.w + x);
                    ASSERT_EQ(header[0][i], header[1][i]) << size.w << " " << hovered << " at " << x << "," << y;
                }
            }
        }
    }
}

// The download dialog with an ordinary 70-character file name, a long folder and a long source
// address draws nothing outside its panel, nor in the panel's margin beyond its values: those
// pixels are what the dialog with short texts draws. The long values end in "..." up to there.
TEST(ScreenBounds, DownloadDialogTextsStayInsideThePanel) {
    constexpr std::int32_t MARGIN = 24;
    const std::string name = "Tuyen-tap-truyen-ngan-Viet-Nam-the-ky-XX-ban-dac-biet-co-minh-hoa-2024.epub";
    const std::string folder = "/mnt/SDCARD/" + std::string(120, 'W') + "/Books";
    DownloadRequest requests[2];
    for (const bool long_texts : {false, true}) {
        DownloadRequest& r = requests[long_texts];
        r.file_name = long_texts ? name : "a.epub";
        r.folders = {long_texts ? folder : "/mnt/SDCARD/Books"};
        r.dest_path = r.folders[0] + "/" + r.file_name;
        r.category = "Sách & Tài liệu (E-Book/PDF)";
        r.url = long_texts ? "https://" + std::string(60, 'W') + ".vn/" + name : "https://a.vn/a.epub";
    }
    ASSERT_EQ(name.size(), 75u);
    for (const Size size : SIZES) {
        const std::int32_t x0 = (size.w - 640) / 2, y0 = (size.h - 310) / 2;
        std::vector<std::uint32_t> frames[2];
        for (const bool long_texts : {false, true}) {
            FrameScreen frame(static_cast<std::size_t>(size.w), static_cast<std::size_t>(size.h));
            frame.app.download_request = requests[long_texts];
            frame.render();
            frames[long_texts] = frame.pixels();
            if (!long_texts) continue;
            for (const std::int32_t row : {64, 128, 160}) {  // name, folder and source reach the margin
                bool ink = false;
                for (std::int32_t x = x0 + 640 - MARGIN - 24; x < x0 + 640 - MARGIN; ++x) {
                    for (std::int32_t y = y0 + row; y < y0 + row + 20; ++y) {
                        ink = ink || frame.at(x, y) != frames[0][static_cast<std::size_t>(y * size.w + x)];
                    }
                }
                EXPECT_TRUE(ink) << size.w << " row " << row;
            }
        }
        for (std::int32_t y = 0; y < size.h; ++y) {
            for (std::int32_t x = 0; x < size.w; ++x) {
                if (x >= x0 + 120 && x < x0 + 640 - MARGIN && y >= y0 + 64 && y < y0 + 190) continue;
                const auto i = static_cast<std::size_t>(y * size.w + x);
                ASSERT_EQ(frames[0][i], frames[1][i]) << size.w << " at " << x << "," << y;
            }
        }
    }
}

// A download row with a 120-character name and a folder line of wide letters: both end in "..."
// before the status pill, with a margin, whatever the status; outside that room every pixel is
// what the row with a one-letter name and folder draws. A long failure text widens the pill until
// the folder line too must be cut.
TEST(ScreenBounds, DownloadRowTextsStopBeforeTheStatus) {
    constexpr std::int32_t MARGIN = 12;
    const std::string name =
        "TUYEN-TAP-ROM-GAME-BOY-ADVANCE-VIET-HOA-DAY-DU-BAN-DAC-BIET-POKEMON-FIRE-RED-LEAF-GREEN-EMERALD-MAXIMUM-EDITIONS.gba.zip";
    ASSERT_EQ(name.size(), 120u);
    const std::string failure = "Quá trình tải thất bại hoặc bị gián đoạn";
    struct Case {
        std::uint8_t state;
        std::optional<std::string> error;
        bool folder_reaches_pill;
    };
    const Case cases[] = {{DOWNLOAD_RUNNING, std::nullopt, false},
                          {DOWNLOAD_DONE, std::nullopt, false},
                          {DOWNLOAD_FAILED, failure, false},
                          {DOWNLOAD_FAILED, failure + "; " + failure + "; " + failure, true}};
    auto make = [&](const Case& c, const std::string& file, const std::string& folder) {
        DownloadEntry e;
        e.name = file;
        e.dest_path = folder + file;
        e.state = c.state;
        e.received = 3 << 20;
        e.total = c.state == DOWNLOAD_RUNNING ? 8 << 20 : 0;
        e.percent = 37;
        e.error = c.error;
        return e;
    };
    const std::int32_t top = 150;
    for (const Size size : SIZES) {
        for (const Case& c : cases) {
            std::vector<std::uint32_t> frames[2];
            std::int32_t text_end = 0;
            for (const bool long_texts : {false, true}) {
                FrameScreen frame(static_cast<std::size_t>(size.w), static_cast<std::size_t>(size.h));
                frame.app.screen = Screen::Downloads;
                frame.app.cursor_mode = false;
                const DownloadEntry e = long_texts ? make(c, name, "/mnt/SDCARD/" + std::string(40, 'W') + "/")
                                                   : make(c, "a", "/");
                frame.app.downloads = {e};
                frame.render();
                frames[long_texts] = frame.pixels();
                text_end = size.w - 80 - text_width(frame.screen.canvas, download_status(e).text, 13.0f) - MARGIN;
            }
            const std::string where = std::to_string(size.w) + " " + download_status(make(c, "", "")).text;
            // The texts that are too long reach up to the margin.
            for (const std::int32_t line : {top + 10, top + 32}) {
                if (line == top + 32 && !c.folder_reaches_pill) continue;
                bool ink = false;
                for (std::int32_t x = text_end - 24; x < text_end; ++x) {
                    for (std::int32_t y = line; y < line + 16; ++y) {
                        const auto i = static_cast<std::size_t>(y * size.w + x);
                        ink = ink || frames[0][i] != frames[1][i];
                    }
                }
                EXPECT_TRUE(ink) << where << ", line at " << line;
            }
            for (std::int32_t y = 0; y < size.h; ++y) {
                for (std::int32_t x = 0; x < size.w; ++x) {
                    if (x >= 46 && x < text_end && y > top && y < top + 53) continue;
                    const auto i = static_cast<std::size_t>(y * size.w + x);
                    ASSERT_EQ(frames[0][i], frames[1][i]) << where << " at " << x << "," << y;
                }
            }
        }
    }
}

// A long link and a link at reading size 1.75 (size 26 in a 63-row line) keep their text inside
// the row's outline: outside the row's inner box every pixel is what an empty row of the same
// state draws. The long text ends in "..." near the row's end; the large one is centred.
TEST(ScreenBounds, LinkTextStaysInsideItsRow) {
    const std::string long_text = "Một liên kết rất dài " + std::string(300, 'm');
    struct Case {
        const char* name;
        std::string text;
        float size;
        std::int32_t height;
    };
    const Case cases[] = {{"long link", long_text, 15.0f, 36},
                          {"reading size 1.75", "Ấp gyp", 26.0f, 63},
                          {"long link at 1.75", long_text, 26.0f, 63}};
    const std::int32_t top = 300;
    for (const Size size : SIZES) {
        const std::int32_t rw = size.w - 108;
        for (const Case& c : cases) {
            for (const bool selected : {false, true}) {
                auto frame_with = [&](const std::string& text) {
                    DisplayLine line = link_at(top, text);
                    line.font_size = c.size;
                    line.height = c.height;
                    auto frame = std::make_unique<PageFrame>(size, std::vector{line});
                    frame->app.page->selected_link = selected ? 0 : 5;
                    frame->render();
                    return frame;
                };
                const auto empty = frame_with(""), full = frame_with(c.text);
                const std::string where = std::string(c.name) + " at " + std::to_string(size.w) + (selected ? " selected" : "");
                std::int32_t ink_bottom = -1, ink_right = -1;
                for (std::int32_t y = 0; y < size.h; ++y) {
                    for (std::int32_t x = 0; x < size.w; ++x) {
                        const bool inner = x >= 46 && x < 44 + rw - 2 && y >= top + 2 && y < top + 34;
                        if (!inner) {
                            ASSERT_EQ(full->at(x, y), empty->at(x, y)) << where << " at " << x << "," << y;
                        } else if (x >= 72 && full->at(x, y) != empty->at(x, y)) {
                            ink_bottom = std::max(ink_bottom, y);
                            ink_right = std::max(ink_right, x);
                        }
                    }
                }
                if (c.text == long_text) {
                    EXPECT_GT(ink_right, 44 + rw - 12 - 20) << where;
                    EXPECT_LT(ink_right, 44 + rw - 12) << where;
                }
                // The descenders end above the outline, not cut by it.
                if (c.size > 20.0f) {
                    EXPECT_LT(ink_bottom, top + 33) << where;
                }
            }
        }
    }
}

// Under a layer the screen is drawn hidden: no pixel is written, yet the page still records its
// link rectangles and the element under the cursor, which the shell acts on.
TEST(ScreenBounds, HiddenDrawingWritesNothingButRecords) {
    for (const Size size : SIZES) {
        PageFrame frame(size, {picture_at(150), link_at(480)});
        frame.cursor_at(100, 490);
        const std::vector<std::uint32_t> before = frame.pixels();
        {
            HiddenDrawing hidden(frame.screen.fb);
            fill_all(frame.screen.fb, 0xFF0B0F19);
            draw_header(frame.screen.canvas, frame.app, size.w);
            draw_page(frame.screen.canvas, frame.app, size.w, size.h);
        }
        EXPECT_EQ(frame.pixels(), before) << size.w;
        ASSERT_EQ(frame.app.link_rects.size(), 1u);
        EXPECT_EQ(frame.app.link_rects[0].y, 480);
        EXPECT_EQ(frame.app.hovered, hit_link("https://example.com/link"));

        // The keyboard screen over that page keeps the same records.
        frame.app.screen = Screen::UrlInput;
        frame.app.link_rects.clear();
        frame.render();
        EXPECT_EQ(frame.app.link_rects.size(), 1u);
        EXPECT_EQ(frame.app.hovered, hit_link("https://example.com/link"));
        EXPECT_EQ(frame.at(10, 10), 0xD0080C14u);
    }
}

}  // namespace
