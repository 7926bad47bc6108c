/*
 * Builds the starting AppState by moving in the given tiles and headlines.
 */
#include "main/app_state.h"

AppState make_app_state(std::vector<HomeLink> home_links, std::vector<NewsItem> news) {
    AppState state;
    state.home_links = std::move(home_links);
    state.news = std::move(news);
    return state;
}
