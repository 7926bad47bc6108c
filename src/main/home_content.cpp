/*
 * Supplies the built-in home-screen content: twelve quick-link tiles and four placeholder
 * headlines, all fixed literals. Targets are either full https addresses or prefix-and-query
 * pseudo-addresses such as "wiki:…", which are handed to navigation unchanged. Each call builds a
 * fresh vector.
 */
#include "main/home_content.h"

#include "web_engine/sources/catalogue.h"

std::vector<HomeLink> build_home_links() {
    // The catalogue tile's address is built from CATALOGUE_HOST with an https scheme added in
    // front.
    const std::string catalogue_root = std::string("https://") + CATALOGUE_HOST;
    // Each tile gives its name, subtitle, target and icon letter, then its top and bottom colours.
    // The order here is the D-pad order of the tiles.
    return {
        {"Velmora", "Kho ứng dụng & Cập nhật hệ thống", catalogue_root, U'U', 0xFF6366F1, 0xFF4F46E5},
        {"Google VN", "Tìm kiếm & Tin tức Việt Nam", "google:tin tức việt nam", U'G', 0xFF4285F4,
         0xFF1A73E8},
        {"VnExpress", "Báo điện tử nhiều người xem", VNEXPRESS_ROOT, U'V', 0xFF9D174D, 0xFF831843},
        {"Báo Mới", "Tin nóng tổng hợp 24/7", BAOMOI_ROOT, U'B', 0xFF0284C7, 0xFF0369A1},
        {"Dân Trí", "Xã hội, Đời sống & Sự kiện", DANTRI_ROOT, U'D', 0xFF16A34A, 0xFF15803D},
        {"Tuổi Trẻ", "Tin tức Nhanh & Chính xác", TUOITRE_ROOT, U'T', 0xFFE11D48, 0xFFBE123C},
        {"VietNamNet", "Thời sự, Chính trị & Xã hội", VIETNAMNET_ROOT, U'V', 0xFF059669, 0xFF047857},
        {"Thanh Niên", "Diễn đàn Giới trẻ & Xã hội", THANHNIEN_ROOT, U'T', 0xFFEA580C, 0xFFC2410C},
        {"Bing News", "Tin tức Việt Nam tổng hợp", "bing:tin tức", U'B', 0xFF0D9488, 0xFF0F766E},
        {"Yahoo News", "Tin tức Quốc tế & Thời sự", "yahoo:news", U'Y', 0xFF7C3AED, 0xFF6D28D9},
        {"Tinh Tế", "Cộng đồng Công nghệ & Review", TINHTE_ROOT, U'T', 0xFF38BDF8, 0xFF0284C7},
        {"Wikipedia VN", "Bách khoa toàn thư tiếng Việt", "wiki:Việt_Nam", U'W', 0xFF10B981, 0xFF059669},
    };
}

std::vector<NewsItem> build_default_news() {
    // Each headline gives its title, a meta line and the target it opens.
    return {
        {"TrimUI Brick Pro: Tối ưu hiệu năng, màn hình 4 inch & hệ điều hành Linux",
         "▲ 432 điểm • 128 thảo luận • Thiết bị cầm tay", "wiki:TrimUI"},
        {"Cộng đồng Tinh Tế: Đánh giá thiết bị số, máy chơi game & công nghệ 2026",
         "▲ 318 điểm • 94 bình luận • Công nghệ Việt Nam", TINHTE_ROOT},
        {"Báo VnExpress: Tin tức khoa học, công nghệ số & chuyển đổi đời sống",
         "▲ 275 điểm • 83 phản hồi • VnExpress", VNEXPRESS_ROOT},
        {"Báo Mới & VietNamNet: Tin tức xã hội, kinh tế & nhịp sống thời sự 24h",
         "▲ 241 điểm • 65 quan tâm • Thời sự Việt Nam", BAOMOI_ROOT},
    };
}
