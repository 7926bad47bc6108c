#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "web_engine/sources/news_item.h"

// One quick-link tile of the home screen.
struct HomeLink {
    std::string name;
    std::string subtitle;
    std::string target;  // absolute URL or pseudo-URL handed to navigation
    char32_t icon = U' ';
    std::uint32_t color_top = 0;
    std::uint32_t color_bottom = 0;

    bool operator==(const HomeLink&) const = default;
};

// Root addresses of the sites the built-in content points at.
inline constexpr const char* VNEXPRESS_ROOT = "https://vnexpress.net";
inline constexpr const char* BAOMOI_ROOT = "https://baomoi.com";
inline constexpr const char* DANTRI_ROOT = "https://dantri.com.vn";
inline constexpr const char* TUOITRE_ROOT = "https://tuoitre.vn";
inline constexpr const char* VIETNAMNET_ROOT = "https://vietnamnet.vn";
inline constexpr const char* THANHNIEN_ROOT = "https://thanhnien.vn";
inline constexpr const char* TINHTE_ROOT = "https://tinhte.vn";

// The twelve built-in tiles, in D-pad order (four per row).
std::vector<HomeLink> build_home_links();
// The four headlines shown until a fetch brings real ones.
std::vector<NewsItem> build_default_news();
