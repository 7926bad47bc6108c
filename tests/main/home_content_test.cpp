/*
 * Checks the fixed home-screen tiles and built-in headlines: the tile count, each tile's place in
 * d-pad order, and sample names, targets, icon letters and colours. Headline links are compared
 * with tile targets, so both must change together.
 */
#include <gtest/gtest.h>

#include <string>

#include "main/home_content.h"
#include "web_engine/sources/catalogue.h"

// Only five tiles are checked field by field. Tile 3's target is checked only by the root-address
// loop below.
TEST(HomeContent, TilesInDpadOrderWithTheirTargets) {
    const std::vector<HomeLink> tiles = build_home_links();
    ASSERT_EQ(tiles.size(), 12u);
    const struct {
        std::size_t index;
        const char* name;
        const char* target;
        char32_t icon;
        std::uint32_t top;
        std::uint32_t bottom;
    } cases[] = {
        {1, "Google VN", "google:tin tức việt nam", U'G', 0xFF4285F4, 0xFF1A73E8},
        {3, "Báo Mới", nullptr, U'B', 0xFF0284C7, 0xFF0369A1},
        {8, "Bing News", "bing:tin tức", U'B', 0xFF0D9488, 0xFF0F766E},
        {9, "Yahoo News", "yahoo:news", U'Y', 0xFF7C3AED, 0xFF6D28D9},
        {11, "Wikipedia VN", "wiki:Việt_Nam", U'W', 0xFF10B981, 0xFF059669},
    };
    for (const auto& c : cases) {
        const HomeLink& tile = tiles[c.index];
        EXPECT_EQ(tile.name, c.name);
        if (c.target) {
            EXPECT_EQ(tile.target, c.target);
        }
        EXPECT_EQ(tile.icon, c.icon) << c.name;
        EXPECT_EQ(tile.color_top, c.top) << c.name;
        EXPECT_EQ(tile.color_bottom, c.bottom) << c.name;
    }
    // Tile 0 is built from CATALOGUE_HOST, so it follows that constant.
    EXPECT_EQ(tiles[0].target, std::string("https://") + CATALOGUE_HOST);

    // Root addresses: scheme, host, nothing after it.
    for (const std::size_t i : {0, 2, 3, 4, 5, 6, 7, 10}) {
        const std::string& t = tiles[i].target;
        ASSERT_EQ(t.rfind("https://", 0), 0u) << t;
        EXPECT_EQ(t.find('/', 8), std::string::npos) << t;
    }
}

TEST(HomeContent, BuiltInHeadlinesPointAtTheTileSites) {
    const std::vector<HomeLink> tiles = build_home_links();
    const std::vector<NewsItem> news = build_default_news();
    ASSERT_EQ(news.size(), 4u);
    EXPECT_EQ(news[0].link, "wiki:TrimUI");
    // The expected values are the tiles' own targets, so moving a tile's address also requires
    // moving this headline.
    EXPECT_EQ(news[1].link, tiles[10].target);
    EXPECT_EQ(news[2].link, tiles[2].target);
    EXPECT_EQ(news[3].link, tiles[3].target);
    EXPECT_EQ(news[0].meta, "▲ 432 điểm • 128 thảo luận • Thiết bị cầm tay");
    EXPECT_EQ(news[3].title, "Báo Mới & VietNamNet: Tin tức xã hội, kinh tế & nhịp sống thời sự 24h");
}
