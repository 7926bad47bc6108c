#pragma once
#include <nlohmann/json.hpp>

#include <string_view>

#include "web_engine/json_numbers.h"

// Reports whether the library stopped at a number beyond the double range, passing every
// event on to the reader it wraps.
template <typename Sax>
class OverflowWatch {
public:
    using json = nlohmann::json;
    explicit OverflowWatch(Sax& inner) : inner_(inner) {}
    bool overflowed = false;

    bool null() { return inner_.null(); }
    bool boolean(bool value) { return inner_.boolean(value); }
    bool number_integer(json::number_integer_t value) { return inner_.number_integer(value); }
    bool number_unsigned(json::number_unsigned_t value) { return inner_.number_unsigned(value); }
    bool number_float(json::number_float_t value, const json::string_t& text) {
        return inner_.number_float(value, text);
    }
    bool string(json::string_t& value) { return inner_.string(value); }
    bool binary(json::binary_t& value) { return inner_.binary(value); }
    bool start_object(std::size_t n) { return inner_.start_object(n); }
    bool key(json::string_t& value) { return inner_.key(value); }
    bool end_object() { return inner_.end_object(); }
    bool start_array(std::size_t n) { return inner_.start_array(n); }
    bool end_array() { return inner_.end_array(); }
    bool parse_error(std::size_t at, const std::string& token, const nlohmann::detail::exception& error) {
        overflowed = error.id == NUMBER_OVERFLOW;
        return inner_.parse_error(at, token, error);
    }

private:
    static constexpr int NUMBER_OVERFLOW = 406;  // the library's out_of_range.406
    Sax& inner_;
};

// Feeds a JSON text to a SAX reader, with numbers longer than MAX_NUMBER_CHARS read as 0. When
// the library stops at a number beyond the double range, the text is read once more, into a
// fresh reader, with such numbers read as 0 as well.
template <typename Sax>
bool parse_json_events(std::string_view text, Sax& sax) {
    OverflowWatch<Sax> watch(sax);
    const std::vector<ByteSpan> oversized = oversized_numbers(text);
    const bool read = oversized.empty()
                          ? nlohmann::json::sax_parse(text, &watch)
                          : nlohmann::json::sax_parse(PatchedChars(text, oversized, 0),
                                                      PatchedChars(text, oversized, text.size()), &watch);
    if (read) return true;
    if (!watch.overflowed) return false;
    const std::vector<ByteSpan> spans = overflowing_numbers(text);
    if (spans.empty()) return false;
    sax = Sax();
    return nlohmann::json::sax_parse(PatchedChars(text, spans, 0), PatchedChars(text, spans, text.size()), &sax);
}
