#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "web_engine/curl_process.h"

// Runs curl with `options`, then the address, then `trailing`, and captures what it printed.
// An address that curl would read as an option is refused without starting curl: the request
// fails as if curl could not be run, and the caller falls back as it does for that.
Result<CapturedRun> capture_url(std::vector<std::string> options, std::string_view address,
                                const std::vector<std::string>& trailing = {});
