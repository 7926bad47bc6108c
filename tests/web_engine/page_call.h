#pragma once
#include <string>
#include <vector>

#include "web_engine/curl_process.h"

// The argument list of a page read for reading, as curl must receive it.
inline std::vector<std::string> page_call(const std::string& address) {
    return {"-k", "-sL", "-m", "15", "-A", BROWSER_USER_AGENT, "-H", "Accept-Encoding: gzip", address};
}
