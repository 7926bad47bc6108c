/*
 * Two start-up actions run before the first frame: a blocking update check whose result is stored
 * for the dialog, and a downloadable start address turned into a download request.
 */
#include "main/startup_actions.h"

#include <cstdio>

#include "web_engine/sources/download_preparation.h"
#include "web_engine/sources/update_check.h"

void apply_check_update(AppState& app) {
    auto result = check_update();
    if (result) {
        app.update_info = std::move(*result);
    } else {
        std::fprintf(stderr, "[Native] Update check failed: %s\n", result.error.c_str());
    }
}

bool intercept_start_download(AppState& app, const std::string& url) {
    if (!is_downloadable_url(url)) return false;
    std::fprintf(stderr, "[Native] Intercepted downloadable file URL at startup: %s\n", url.c_str());
    // Fills app.download_request instead of fetching the address as a page.
    prepare_download(app.download_request, url);
    return true;
}
