#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

// The next "<item>…</item>" of a feed at or after `pos`: the text between the two markers, with
// `pos` moved past the closing one. None when either marker is missing; an item cut off by
// the end of the answer is never read.
std::optional<std::string_view> next_rss_item(std::string_view feed, std::size_t& pos);
