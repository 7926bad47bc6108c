#include "web_engine/json_members.h"

#include <limits>

#include "web_engine/text/utf8.h"

std::optional<std::int64_t> json_int64_member(const nlohmann::json& object, std::string_view name) {
    const nlohmann::json* value = json_member(object, name);
    if (value == nullptr) return std::nullopt;
    if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<std::int64_t>();
    if (value->is_number_unsigned()) {
        const auto n = value->get<std::uint64_t>();
        if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(n);
        }
    }
    return std::nullopt;
}

std::optional<nlohmann::json> parse_json_bounded(std::string_view text) {
    std::size_t events = 0;
    // Past the limit every further value is dropped as it is read, so the tree stops growing.
    const auto count = [&events](int, nlohmann::json::parse_event_t, nlohmann::json&) {
        return ++events <= MAX_JSON_EVENTS;
    };
    nlohmann::json value = nlohmann::json::parse(text, count, false);
    if (value.is_discarded() || events > MAX_JSON_EVENTS) return std::nullopt;
    return value;
}

std::optional<nlohmann::json> parse_json_answer(std::string_view text) {
    if (!is_valid_utf8(text)) return std::nullopt;
    return parse_json_bounded(text);
}
