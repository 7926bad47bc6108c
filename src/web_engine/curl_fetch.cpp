/*
 * Builds curl's arguments as options, then the escaped address, then trailing, and runs curl
 * capturing its output; a refused address fails before any process starts.
 */
#include "web_engine/curl_fetch.h"

Result<CapturedRun> capture_url(std::vector<std::string> options, std::string_view address,
                                const std::vector<std::string>& trailing) {
    auto argument = curl_url_argument(address);
    if (!argument) return Result<CapturedRun>::fail(refused_address_text(address));
    options.push_back(std::move(*argument));
    options.insert(options.end(), trailing.begin(), trailing.end());
    return run_capture(curl_command(std::move(options)));
}
