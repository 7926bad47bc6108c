/*
 * Tests text wrapping and page layout by measuring and drawing on a small test screen's canvas.
 * The wrapping tests compute their expected breaks from widths that text_width measures at the
 * same pixel size, so the checks do not depend on fixed glyph widths. The layout tests build a
 * Page from Blocks, run layout_page into a 1192-pixel column, and check the DisplayLines it
 * produces: their y, height, size, colour and copied block fields, plus content_height and
 * max_scroll. Picture cases store a decode result in the canvas image cache before layout, because
 * layout reads that cache.
 */
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "canvas_fixture.h"
#include "pictures/image_cache.h"
#include "graphics/layout.h"
#include "graphics/text.h"
#include "support/build_kind.h"
#include "support/fake_curl.h"
#include "base/utf8.h"
#include "support/processor_time.h"

namespace {

using Lines = std::vector<std::string>;
using ::testing::ElementsAre;

struct WrapTest : ::testing::Test {
    TestScreen screen{8, 8};
    // Measures at 16 by default, the same default as wrap, so widths computed here match the
    // breaks wrap_text makes.
    int width(const std::string& s, float px = 16.0f) { return text_width(screen.canvas, s, px); }
    Lines wrap(const std::string& s, int max_width, float px = 16.0f) {
        return wrap_text(screen.canvas, s, max_width, px);
    }
};

// Every case wraps at width 1000, so only line feeds and white space shape the output. Empty or
// all-space text still gives one empty line, not none.
TEST_F(WrapTest, PiecesSpacesAndEmptyLines) {
    struct Case {
        std::string name, text;
        Lines expected;
    };
    const std::vector<Case> cases = {
        {"empty text", "", {""}},
        {"only spaces", "    ", {""}},
        {"word then line feed", "word\n", {"word", ""}},
        {"blank pieces kept", "\n \n", {"", "", ""}},
        {"runs of white space become one space", "  a \t\u00A0\u3000 b  ", {"a b"}},
        {"pieces trimmed on their own", " one \n two ", {"one", "two"}},
        {"carriage return is white space", "a\r\nb", {"a", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(wrap(c.text, 1000), c.expected) << c.name;
}

TEST_F(WrapTest, BreaksWhenTheNextWordDoesNotFit) {
    // fits is the exact measure of "alpha beta", so a line whose width equals the bound still
    // fits, and one pixel less forces the break before beta.
    const int fits = width("alpha") + width(" ") + width("beta");
    EXPECT_THAT(wrap("alpha beta", fits), ElementsAre("alpha beta"));
    EXPECT_THAT(wrap("alpha beta", fits - 1), ElementsAre("alpha", "beta"));
    EXPECT_THAT(wrap("alpha beta gamma", fits), ElementsAre("alpha beta", "gamma"));
}

TEST_F(WrapTest, OverWideWordsAreCutBetweenCharacters) {
    struct Case {
        std::string name, word;
        int max_width;
    };
    const std::vector<Case> cases = {
        {"5000 ASCII letters", std::string(5000, 'x'), 300},
        {"Vietnamese word", "NgườiViệtNamĐàNẵngHàNộiTiếngViệtCóDấu", 90},
        {"only combining marks", std::string(), 5},
        {"narrower than any character", "WWW", 3},
        {"zero width", "abc", 0},
    };
    // Taken by value so that the empty combining-marks case can be filled in below with 400 marks,
    // two per pass.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        if (c.word.empty())
            for (int i = 0; i < 200; ++i) c.word += "\u0301\u0323";
        const Lines lines = wrap(c.word, c.max_width);
        std::string joined;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto& line = lines[i];
            ASSERT_TRUE(is_valid_utf8(line));
            ASSERT_FALSE(line.empty());
            joined += line;
            std::size_t first_end = 0;
            // Moves first_end past the first code point; if that reaches the end of the line, the
            // line is a single character.
            next_code_point(line, first_end);
            // Within the width, unless it is one character that is wider on its own.
            EXPECT_TRUE(width(line) <= c.max_width || first_end == line.size()) << line;
            if (i + 1 < lines.size()) {
                std::size_t next_end = 0;
                next_code_point(lines[i + 1], next_end);
                // A line ends only where the following character would not fit.
                EXPECT_GT(width(line) + width(lines[i + 1].substr(0, next_end)), c.max_width);
            }
        }
        // Joining the pieces gives back the word, so cutting neither drops nor adds bytes.
        EXPECT_EQ(joined, c.word);
    }
    // 5000 letters at width 300 must take more than 100 lines, so each line holds fewer than 50 of
    // them.
    EXPECT_GT(wrap(std::string(5000, 'x'), 300).size(), 100u);
}

// A 30-letter word at the width of 12 letters splits 12, 12, 6, and " i" fits after the last
// 6-letter piece, so there are 3 lines rather than 4.
TEST_F(WrapTest, NextWordMayJoinTheLastPiece) {
    const std::string word(30, 'm');
    const int max_width = width(std::string(12, 'm'));
    const Lines lines = wrap(word + " i", max_width);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(12, 'm'));
    EXPECT_EQ(lines[2], std::string(6, 'm') + " i");
}

TEST_F(WrapTest, StopsAtTheLineBound) {
    const int column = width("mmmm");
    struct Case {
        std::string name, text;
        std::size_t max_lines;
        Lines expected;
    };
    const std::vector<Case> cases = {
        {"line feeds", "a\nb\nc\nd", 2, {"a", "b"}},
        {"empty pieces", "\n\n\n\n", 3, {"", "", ""}},
        {"words", "mm mm mm mm mm mm", 2, {"mm", "mm"}},
        {"one long word", std::string(40, 'm'), 3, {"mmmm", "mmmm", "mmmm"}},
        {"words then a long one", "mm " + std::string(12, 'm'), 2, {"mm", "mmmm"}},
        {"room to spare", "mm\nmm", 5, {"mm", "mm"}},
        {"no room", "mm", 0, {}},
    };
    for (const auto& c : cases) {
        // The fifth argument caps the line count. With a cap of 2, "mm " followed by 12 m's gives
        // "mm" and then only the first 4-letter cut. A cap of 0 gives no lines at all.
        EXPECT_EQ(wrap_text(screen.canvas, c.text, column, 16.0f, c.max_lines), c.expected) << c.name;
    }
}

// Layout of one page into the 1280-pixel column the program uses.
struct LayoutTest : ::testing::Test {
    TestScreen screen{8, 8};
    // The column is 1280 less 88, which is 1192 pixels.
    static constexpr int WIDTH = 1280 - 88;
    Page page;

    void add(BlockKind kind, std::string text) {
        Block b;
        b.kind = kind;
        b.text = std::move(text);
        page.blocks.push_back(std::move(b));
    }
    void layout(float scale = 1.0f, int viewport = 720) { layout_page(page, screen.canvas, WIDTH, viewport, scale); }
};

// Layout starts at y 12. b_after is where the next block would begin: the y the block started
// from, plus its height, plus the kind's gap. A title gives 12 + 32 + 10 = 54, and content_height
// adds a 40-pixel bottom margin, giving 94. Headings start 10 lower and link rows 4 lower, but
// those offsets are not counted again in b.
TEST_F(LayoutTest, EachKindAtScaleOne) {
    struct Case {
        std::string name;
        BlockKind kind;
        std::string text;
        std::string line_text;
        int y, height;
        float size;
        std::uint32_t color;
        int b_after;
    };
    const std::vector<Case> cases = {
        {"title", BlockKind::Title, "Tin tức", "Tin tức", 12, 32, 24, 0xFF38BDF8, 12 + 32 + 10},
        {"heading starts 10 lower", BlockKind::Heading, "Mục", "Mục", 22, 26, 18, 0xFFF8FAFC, 22 + 26 + 6},
        {"empty paragraph", BlockKind::Paragraph, "", "", 12, 24, 16, 0xFFE2E8F0, 12 + 24 + 10},
        {"empty bullet", BlockKind::Bullet, "", "\u2022 ", 12, 22, 15, 0xFFCBD5E1, 12 + 22 + 6},
        {"bullet keeps its own bullet", BlockKind::Bullet, "\u2022 điểm", "\u2022 điểm", 12, 22, 15, 0xFFCBD5E1, 40},
        {"bullet gets one", BlockKind::Bullet, "điểm", "\u2022 điểm", 12, 22, 15, 0xFFCBD5E1, 40},
        {"link row", BlockKind::Link, "  Đọc thêm  ", "  Đọc thêm  ", 16, 36, 15, 0xFF38BDF8, 12 + 36 + 10},
        {"meta", BlockKind::Meta, "3 giờ trước", "3 giờ trước", 12, 22, 13, 0xFF94A3B8, 12 + 22 + 4},
        {"image placeholder", BlockKind::Image, "Ảnh", "Ảnh", 12, 48, 14, 0xFF38BDF8, 12 + 58},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page = Page{};
        add(c.kind, c.text);
        layout();
        ASSERT_EQ(page.lines.size(), 1u);
        const DisplayLine& line = page.lines[0];
        EXPECT_EQ(line.text, c.line_text);
        EXPECT_EQ(line.y, c.y);
        EXPECT_EQ(line.height, c.height);
        EXPECT_EQ(line.font_size, c.size);
        EXPECT_EQ(line.color, c.color);
        EXPECT_EQ(line.kind, static_cast<std::uint8_t>(c.kind));
        EXPECT_EQ(line.is_link, c.kind == BlockKind::Link);
        EXPECT_EQ(page.content_height, c.b_after + 40);
    }
}

TEST_F(LayoutTest, LinksAndPlaceholdersCopyTheirBlockFields) {
    add(BlockKind::Link, "Trang chủ");
    // Only the Link line takes the block's link. The paragraph's link is dropped, which the
    // nullopt check on its line shows.
    page.blocks.back().link = "https://example.vn/";
    add(BlockKind::Image, "");
    page.blocks.back().image_url = "https://example.vn/a.jpg";
    page.blocks.back().image_requested = true;
    add(BlockKind::Paragraph, "chữ");
    page.blocks.back().link = "https://ignored.example/";
    layout();
    ASSERT_EQ(page.lines.size(), 3u);
    EXPECT_EQ(page.lines[0].link, "https://example.vn/");
    EXPECT_EQ(page.lines[1].image_url, "https://example.vn/a.jpg");
    EXPECT_TRUE(page.lines[1].image_loading);
    EXPECT_FALSE(page.lines[1].has_image);
    EXPECT_EQ(page.lines[2].link, std::nullopt);
    EXPECT_EQ(page.lines[2].block_index, 2u);
    // The link advances b by 46 (36 plus 10; its 4-pixel offset lies inside that) and the
    // placeholder by 58, so the paragraph starts at 12 + 46 + 58 = 116.
    EXPECT_EQ(page.lines[2].y, 12 + 46 + 58);
}

TEST_F(LayoutTest, ReadyPicturesReserveTheirHeight) {
    TempDir dir;
    // Noise does not compress, so the file is well above the smallest accepted size.
    std::vector<std::uint8_t> rgba(300 * 200 * 4);
    std::uint32_t state = 7;
    // A fixed-seed linear congruential step, keeping bits 16 and up, makes the same noise on every
    // run.
    for (auto& byte : rgba) byte = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 16);
    const std::string picture = dir.file("pic.png");
    ASSERT_NE(stbi_write_png(picture.c_str(), 300, 200, 4, rgba.data(), 300 * 4), 0);
    // 300 'x' bytes are not a PNG, so decoding this file fails.
    dir.write("broken.png", std::string(300, 'x'));
    // A picture that cannot be shown keeps a placeholder's row for its note and buttons, and a
    // line under it for its caption, instead of a picture-sized gap. One fetched but not decoded
    // yet is a placeholder showing it loads, and is asked for, to fit the column.
    struct Case {
        std::string name, path, caption;
        int height, b_after;
        bool decoded, shown;
    };
    // A caption adds 20 to a shown picture's line (236 against 216). A failed picture's row is 48,
    // or 70 with a caption line of 22. After a shown picture b grows by the height plus 12; after
    // a failed one or a placeholder, by the height plus 10.
    const std::vector<Case> cases = {
        {"picture with caption", picture, "Ảnh: Hà Nội", 236, 12 + 248, true, true},
        {"picture without caption", picture, "", 216, 12 + 228, true, true},
        {"missing file with caption", dir.file("missing.png"), "x", 70, 12 + 80, true, false},
        {"missing file without caption", dir.file("missing.png"), "", 48, 12 + 58, true, false},
        {"not a picture, with caption", dir.file("broken.png"), "Ảnh: Hà Nội", 70, 12 + 80, true, false},
        {"not decoded yet", picture, "Ảnh: Hà Nội", 48, 12 + 58, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageCache& cache = screen.canvas.image_cache;
        // A fresh cache per case, so nothing stored or wanted carries over from the previous case.
        cache = ImageCache{};
        // What the decode came to is stored before the page is laid out, as the frame loop does.
        if (c.decoded) store_picture(cache, c.path, load_picture(c.path, WIDTH - 40));
        page = Page{};
        add(BlockKind::Image, c.caption);
        page.blocks[0].image_loaded = true;
        page.blocks[0].local_path = c.path;
        page.blocks[0].image_url = "https://example.vn/p.png";
        layout();
        ASSERT_EQ(page.lines.size(), 1u);
        const DisplayLine& line = page.lines[0];
        EXPECT_EQ(line.text, c.caption);
        EXPECT_EQ(line.height, c.height);
        EXPECT_EQ(line.has_image, c.shown);
        EXPECT_EQ(line.picture_failed, c.decoded && !c.shown);
        EXPECT_EQ(line.image_path, c.path);
        EXPECT_EQ(line.image_url, "https://example.vn/p.png");
        EXPECT_EQ(page.content_height, c.b_after + 40);
        if (c.decoded) {
            EXPECT_EQ(line.font_size, 13.0f);
            EXPECT_TRUE(cache.wanted.empty());
        } else {
            // The not-decoded case leaves exactly one request in the cache: the path at the column
            // width less 40, with nothing in its third field.
            EXPECT_EQ(cache.wanted, (std::vector<WantedPicture>{{c.path, WIDTH - 40, std::nullopt}}));
        }
    }
}

// Scale is clamped to 0.8..2.5, so 0.5 lays out like 0.8 and 3.0 like 2.5. Sizes are rounded, so
// at 0.8 the title is 24 x 0.8 = 19.2, giving 19, and its height 32 x 0.8 = 25.6, giving 26. The
// link row stays 36 below scale 1 and scales above it, for example 36 x 1.25 = 45.
TEST_F(LayoutTest, FontScaleIsClampedAndRounded) {
    struct Case {
        float scale;
        float title_size;
        int title_height, meta_height, link_height;
    };
    const std::vector<Case> cases = {
        {0.5f, 19, 26, 18, 36},   {0.8f, 19, 26, 18, 36}, {1.0f, 24, 32, 22, 36}, {1.25f, 30, 40, 28, 45},
        {1.5f, 36, 48, 33, 54},   {2.5f, 60, 80, 55, 90}, {3.0f, 60, 80, 55, 90},
        {NAN, 24, 32, 22, 36},  // not a number: read as the default scale
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        page = Page{};
        add(BlockKind::Title, "T");
        add(BlockKind::Meta, "m");
        add(BlockKind::Link, "l");
        layout(c.scale);
        ASSERT_EQ(page.lines.size(), 3u);
        EXPECT_EQ(page.lines[0].font_size, c.title_size);
        EXPECT_EQ(page.lines[0].height, c.title_height);
        EXPECT_EQ(page.lines[1].height, c.meta_height);
        EXPECT_EQ(page.lines[2].height, c.link_height);
    }
}

TEST_F(LayoutTest, EveryKindScalesItsSizesAndGapsTogether) {
    // At scale 1.5 the gaps differ from their scale-1 values, 15 x 1.5 and 13 x 1.5 are halves
    // (rounded away from zero), and the heading's extra 10 and the picture sizes stay unscaled.
    struct Row {
        BlockKind kind;
        int y, height;
        float size;
    };
    const std::vector<Row> rows = {
        {BlockKind::Title, 12, 48, 36},        // then b = 12 + 48 + 15
        {BlockKind::Heading, 85, 39, 27},      // 75 + 10; then b = 85 + 39 + 9
        {BlockKind::Paragraph, 133, 36, 24},   // then b = 133 + 36 + 15
        {BlockKind::Bullet, 184, 33, 23},      // then b = 184 + 33 + 9
        {BlockKind::Link, 230, 54, 23},        // 226 + 4; then b = 226 + 54 + 10
        {BlockKind::Meta, 290, 33, 20},        // then b = 290 + 33 + 4
        {BlockKind::Image, 327, 48, 21},       // placeholder; then b = 327 + 58
        {BlockKind::Image, 385, 70, 20},       // unloadable picture: 48 + 22; then b = 385 + 80
    };
    TempDir dir;
    for (const auto& row : rows) add(row.kind, "x");
    page.blocks.back().image_loaded = true;
    page.blocks.back().local_path = dir.file("missing.png");
    // Storing the failed decode of a missing file makes the last Image block lay out as an
    // unloadable picture rather than a placeholder.
    store_picture(screen.canvas.image_cache, dir.file("missing.png"), load_picture(dir.file("missing.png"), 600));
    layout(1.5f, 400);
    ASSERT_EQ(page.lines.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(page.lines[i].y, rows[i].y);
        EXPECT_EQ(page.lines[i].height, rows[i].height);
        EXPECT_EQ(page.lines[i].font_size, rows[i].size);
        EXPECT_EQ(page.lines[i].block_index, i);
    }
    EXPECT_EQ(page.content_height, 465 + 40);
    // The last block ends at b = 465. max_scroll is b less the 400-pixel viewport, plus 156.
    EXPECT_EQ(page.max_scroll, 465 - 400 + 156);
}

TEST_F(LayoutTest, BulletsWrapNarrowerAndIndentLaterLines) {
    const int both = text_width(screen.canvas, "aaa bbb", 15.0f);
    Block b;
    b.kind = BlockKind::Bullet;
    b.text = "aaa bbb";
    page.blocks.push_back(b);
    // Fits the column but not the column less the bullet's 24 pixels.
    layout_page(page, screen.canvas, both + 10, 720, 1.0f);
    ASSERT_EQ(page.lines.size(), 2u);
    EXPECT_EQ(page.lines[0].text, "\u2022 aaa");
    EXPECT_EQ(page.lines[1].text, "  bbb");
    EXPECT_EQ(page.lines[1].y, 12 + 22);
    // The two 22-pixel rows add one 6-pixel gap after the block, not one per row.
    EXPECT_EQ(page.content_height, 12 + 44 + 6 + 40);
}

TEST_F(LayoutTest, ContentHeightAndMaxScroll) {
    struct Case {
        std::size_t paragraphs;
        int viewport;
        int content_height, max_scroll;
    };
    // Each short paragraph takes 24 plus a 10 gap, so 34. With no blocks, b stays 12 and
    // content_height is 52. max_scroll is b less the viewport plus 156, floored at 0: with a
    // 100-pixel viewport, 12 - 100 + 156 = 68; with a 720-pixel viewport it would be negative, so
    // it is 0.
    const std::vector<Case> cases = {
        {0, 720, 52, 0},
        {0, 100, 52, 68},
        {3, 720, 12 + 3 * 34 + 40, 0},
        {10000, 720, 12 + 10000 * 34 + 40, 12 + 10000 * 34 - 720 + 156},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paragraphs);
        page = Page{};
        for (std::size_t i = 0; i < c.paragraphs; ++i) add(BlockKind::Paragraph, "Một đoạn ngắn.");
        layout(1.0f, c.viewport);
        EXPECT_EQ(page.lines.size(), c.paragraphs);
        EXPECT_EQ(page.content_height, c.content_height);
        EXPECT_EQ(page.max_scroll, c.max_scroll);
        if (c.paragraphs == 10000) {
            EXPECT_EQ(page.lines.back().y, 12 + 9999 * 34);
            EXPECT_EQ(page.lines.back().block_index, 9999u);
        }
    }
}

TEST_F(LayoutTest, TitlesAndMetaLinesShowLineFeedsAsSpacesAndWrapInTheColumn) {
    const std::string address = "https://example.vn/" + std::string(300, 'a') + "/bai-viet";
    struct Case {
        BlockKind kind;
        std::string text;
        Lines expected;  // empty: only checked to fit the column and keep every character
    };
    // Line feeds in titles and meta lines become single spaces even when they repeat, and a
    // million of them leave one empty row. The address cases have no expected rows, so they are
    // only checked to fit the column and to keep every character.
    const std::vector<Case> cases = {
        {BlockKind::Title, "Tin\ntức\n\nhôm nay", {"Tin tức hôm nay"}},
        {BlockKind::Meta, "Bài viết\n•\nexample.vn", {"Bài viết • example.vn"}},
        {BlockKind::Meta, std::string(1000000, '\n'), {""}},
        {BlockKind::Meta, "Thông báo kết nối • " + address, {}},
        {BlockKind::Title, address, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        page = Page{};
        add(c.kind, c.text);
        add(BlockKind::Paragraph, "sau");
        layout();
        Lines rows;
        for (const auto& line : page.lines)
            if (line.block_index == 0) rows.push_back(line.text);
        if (!c.expected.empty()) {
            EXPECT_EQ(rows, c.expected);
        } else {
            ASSERT_GT(rows.size(), 1u);
            std::string joined;
            for (const auto& row : rows) {
                EXPECT_LE(text_width(screen.canvas, row, page.lines[0].font_size), WIDTH) << row;
                joined += row;
            }
            // Rows break at spaces or inside the over-wide address; nothing else is lost.
            std::string text = c.text;
            std::erase(joined, ' ');
            std::erase(text, ' ');
            EXPECT_EQ(joined, text);
        }
        // Each row is one line of the kind's height, and the next block starts below them all.
        const int row_height = c.kind == BlockKind::Meta ? 22 : 32;
        const int gap = c.kind == BlockKind::Meta ? 4 : 10;
        // The gap is added once after all of the block's rows, so the paragraph starts at 12 +
        // rows x row height + gap.
        EXPECT_EQ(page.lines.back().y, 12 + static_cast<int>(rows.size()) * row_height + gap);
    }
}

TEST_F(LayoutTest, LinesStopAtThePageBound) {
    // Text beyond the bound is never looked at: ten million line feeds, or one word of 16 MB,
    // cost what the bound costs (making every line first would take many seconds).
    for (const std::string& endless : {std::string(10'000'000, '\n'), std::string(16u << 20, 'x')}) {
        page = Page{};
        add(BlockKind::Heading, "Mở đầu");
        add(BlockKind::Paragraph, endless);
        add(BlockKind::Link, "never laid out");
        const auto start = thread_processor_time();
        layout();
        const double seconds = std::chrono::duration<double>(thread_processor_time() - start).count();
        EXPECT_LT(seconds, SANITIZED_BUILD || under_emulator() ? 30.0 : 2.0);
        // The heading uses one line, so the paragraph gets every other line up to MAX_PAGE_LINES,
        // and the link block never starts.
        ASSERT_EQ(page.lines.size(), MAX_PAGE_LINES);
        EXPECT_EQ(page.lines.back().block_index, 1u);
        // The heading advances b to 22 + 26 + 6. The paragraph's last line is its (MAX_PAGE_LINES
        // - 2)-th after its first, each 24 pixels apart.
        EXPECT_EQ(page.lines.back().y, 22 + 26 + 6 + static_cast<int>(MAX_PAGE_LINES - 2) * 24);
        // Even cut short, the block still adds its last line's 24, its 10 gap and the 40 bottom
        // margin.
        EXPECT_EQ(page.content_height, page.lines.back().y + 24 + 10 + 40);
    }

    // Many blocks share the bound: the last block that starts gets only the lines left.
    page = Page{};
    for (int i = 0; i < 3; ++i) add(BlockKind::Bullet, std::string(29999, '\n'));  // 30,000 lines each
    layout();
    ASSERT_EQ(page.lines.size(), MAX_PAGE_LINES);
    // Index 30000 is the second bullet's first line, an empty bullet. The last line also belonging
    // to block 1 means the third bullet never starts.
    EXPECT_EQ(page.lines[30000].block_index, 1u);
    EXPECT_EQ(page.lines[30000].text, "\u2022 ");
    EXPECT_EQ(page.lines.back().block_index, 1u);
}

TEST_F(LayoutTest, RelayoutReplacesLinesAndKeepsTheRest) {
    add(BlockKind::Paragraph, std::string(3000, 'a') + " " + std::string(10, 'b'));
    page.scroll = 40;
    page.selected_link = 2;
    layout();
    const auto first = page.lines;
    ASSERT_GT(first.size(), 2u);
    // Wrapped lines of one block sit 24 pixels apart with no gap between them.
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].y, 12 + 24 * static_cast<int>(i));
    layout();
    // A second layout replaces the lines rather than appending to them. Scroll, the selected link
    // and the blocks are left as they were.
    EXPECT_EQ(page.lines.size(), first.size());
    EXPECT_EQ(page.scroll, 40);
    EXPECT_EQ(page.selected_link, 2u);
    EXPECT_EQ(page.blocks.size(), 1u);
}

}  // namespace
