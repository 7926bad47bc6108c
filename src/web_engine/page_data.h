#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web_engine/page.h"

// Pages built from the page-data JSON that script-rendered sites embed.
std::optional<Page> page_data_page(std::string_view body, std::string_view url, std::string_view site);
std::optional<std::string> json_value_url(const nlohmann::json& value);
