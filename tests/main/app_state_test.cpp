/*
 * Checks that make_app_state keeps the home links and news it is given and sets every other field
 * to its start value: no page, hover, download request, toast or update info; empty history,
 * caches, downloads and link rectangles; first tile selected; download ids starting at 1; cursor
 * at (512, 384) in cursor mode; Home screen; search engine 0.
 */
#include <gtest/gtest.h>

#include "main/app_state.h"
#include "main/home_content.h"

TEST(AppState, StartsWithBuiltInContentAndStartValues) {
    const AppState app = make_app_state(build_home_links(), build_default_news());
    EXPECT_EQ(app.home_links, build_home_links());
    EXPECT_EQ(app.news, build_default_news());
    EXPECT_FALSE(app.page || app.hovered || app.download_request || app.toast || app.update_info);
    EXPECT_TRUE(app.history.empty() && app.page_cache.empty() && app.downloads.empty() && app.link_rects.empty());
    EXPECT_EQ(app.selected_tile, 0u);
    EXPECT_EQ(app.next_download_id, 1u);
    EXPECT_EQ(app.font_scale, 1.0f);
    EXPECT_EQ(app.cursor_x, 512.0f);
    EXPECT_EQ(app.cursor_y, 384.0f);
    EXPECT_EQ(app.hold_frames, 0u);
    EXPECT_FALSE(app.loading || app.menu_open || app.update_running);
    EXPECT_TRUE(app.cursor_mode);
    EXPECT_EQ(app.screen, Screen::Home);
    EXPECT_EQ(app.search_engine, 0);
    EXPECT_EQ(app.update_percent, 0);
}
