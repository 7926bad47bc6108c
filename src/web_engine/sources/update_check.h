#pragma once
#include <string_view>

#include "base/result.h"
#include "web_engine/sources/update_info.h"

// Reads the maker's catalogue and returns this program's entry, or a Vietnamese error text.
Result<UpdateInfo> check_update();

// This program's entry of a catalogue answer, or the error text for an answer that holds none.
Result<UpdateInfo> read_catalogue(std::string_view answer);

// Whether a catalogue version text is newer than CURRENT_VERSION.
bool is_newer_version(std::string_view remote);
