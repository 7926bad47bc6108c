#include "web_engine/json_members.h"

#include <limits>
#include <vector>

#include "web_engine/json_events.h"
#include "base/utf8.h"

namespace {

using json = nlohmann::json;

// Builds the tree of the first MAX_JSON_EVENTS values and keys of a text; everything after them
// is still checked by the parser but kept nowhere. Linear in the text whatever its shape.
class BoundedTreeBuilder {
public:
    json root;

    bool null() { return add(nullptr); }
    bool boolean(bool value) { return add(value); }
    bool number_integer(json::number_integer_t value) { return add(value); }
    bool number_unsigned(json::number_unsigned_t value) { return add(value); }
    bool number_float(json::number_float_t value, const json::string_t&) { return add(value); }
    bool string(json::string_t& value) { return add(std::move(value)); }
    bool binary(json::binary_t&) { return true; }  // JSON text holds none
    bool start_object(std::size_t) { return open(json::value_t::object); }
    bool start_array(std::size_t) { return open(json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(json::string_t& name) {
        if (take()) key_ = std::move(name);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    bool take() {
        if (taken_ == MAX_JSON_EVENTS) return false;
        ++taken_;
        return true;
    }

    // Where a new value goes: the root, the end of the open array or the member last named.
    json* place() {
        if (open_.empty()) return &root;
        json& container = *open_.back();
        if (container.is_array()) return &container.emplace_back();
        return &container[key_];
    }

    // Values past the limit are not even made.
    template <typename Value>
    bool add(Value&& value) {
        if (take()) *place() = json(std::forward<Value>(value));
        return true;
    }

    bool open(json::value_t kind) {
        if (!take()) return true;
        json* at = place();
        *at = json(kind);
        open_.push_back(at);
        return true;
    }

    // Once the limit is reached nothing more is placed, so the open containers no longer matter.
    bool close() {
        if (taken_ < MAX_JSON_EVENTS) open_.pop_back();
        return true;
    }

    std::size_t taken_ = 0;
    std::vector<json*> open_;  // an element's address holds while later siblings are not yet added
    std::string key_;
};

}  // namespace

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
    BoundedTreeBuilder builder;
    if (!parse_json_events(text, builder)) return std::nullopt;
    return std::move(builder.root);
}

std::optional<nlohmann::json> parse_json_answer(std::string_view text) {
    if (!is_valid_utf8(text)) return std::nullopt;
    return parse_json_bounded(text);
}
