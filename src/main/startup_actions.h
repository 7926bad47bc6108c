#pragma once
#include <string>

#include "main/app_state.h"

// "--check-update": the check runs before the first frame; its result opens the update dialog,
// newer or not. A failure is only logged.
void apply_check_update(AppState& app);

// "--url" naming a downloadable file opens the download-confirm dialog instead of a page.
// Returns whether the address was taken that way.
bool intercept_start_download(AppState& app, const std::string& url);
