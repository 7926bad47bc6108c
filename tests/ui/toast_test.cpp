#include <gtest/gtest.h>

#include <string>

#include "frame_fixture.h"
#include "ui/toast.h"

TEST(Toast, ShowToastReplacesAndRunsFourSeconds) {
    AppState app;
    show_toast(app, "Đầu tiên", 0xFF94A3B8);
    const auto before = MonotonicClock::now();
    show_toast(app, "Thứ hai", 0xFFF87171);
    const auto after = MonotonicClock::now();
    ASSERT_TRUE(app.toast.has_value());
    EXPECT_EQ(app.toast->text, "Thứ hai");
    EXPECT_EQ(app.toast->colour, 0xFFF87171u);
    EXPECT_GE(app.toast->expires, before + std::chrono::seconds(4));
    EXPECT_LE(app.toast->expires, after + std::chrono::seconds(4));
}

TEST(Toast, TextWiderThanTheScreenIsDrawnWholeAcrossIt) {
    FrameScreen frame(640, 480);
    frame.app.cursor_mode = false;
    std::string text;
    for (int i = 0; i < 20; ++i) text += "Tải thất bại: không kết nối được ";
    show_toast(frame.app, text, 0xFFF87171);
    frame.render();
    // The panel (y = H - 80, 36 high) runs off both edges: every pixel of an inner row above
    // the text is panel colour, stored unblended.
    for (std::int32_t x = 0; x < 640; ++x) ASSERT_EQ(frame.at(x, 402), 0xEE1E293Bu) << x;
    // The text reaches both edges: fully covered glyph pixels in the toast colour on each half.
    auto text_pixels = [&](std::int32_t from, std::int32_t to) {
        int n = 0;
        for (std::int32_t y = 410; y < 428; ++y)
            for (std::int32_t x = from; x < to; ++x) n += frame.at(x, y) == 0xFFF87171u;
        return n;
    };
    EXPECT_GT(text_pixels(0, 40), 0);
    EXPECT_GT(text_pixels(600, 640), 0);
}
