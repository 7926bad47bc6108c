#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Reading members of JSON answers whose shape is never guaranteed: a missing member, a member
// of the wrong type and a value that is not an object all read as "nothing".

inline const nlohmann::json* json_member(const nlohmann::json& object, std::string_view name) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

inline const std::string* json_string_member(const nlohmann::json& object, std::string_view name) {
    const nlohmann::json* value = json_member(object, name);
    return value != nullptr && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

// A member holding an integer that fits in signed 64 bits; none for fractions, for integers
// beyond that range and for anything that is not a number.
std::optional<std::int64_t> json_int64_member(const nlohmann::json& object, std::string_view name);

// A JSON text as a value tree; none when it is not JSON. Only the first MAX_JSON_EVENTS values
// and keys (containers count as values) are kept: at worst (empty objects) that is under 30 MB
// of tree, and real answers (a thousand hits, a long article, a page's data) need far fewer.
// The rest is still checked and then dropped, so a huge answer shows what its front holds.
// Numbers beyond the double range read as 0.
inline constexpr std::size_t MAX_JSON_EVENTS = 250000;
std::optional<nlohmann::json> parse_json_bounded(std::string_view text);

// The answer of a JSON service: none when it is not valid UTF-8 or not JSON. Deep nesting is
// safe: the parser keeps its own heap stack and values are freed without recursion.
std::optional<nlohmann::json> parse_json_answer(std::string_view text);
