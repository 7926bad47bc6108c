#pragma once
#include <cstddef>
#include <iterator>
#include <string_view>
#include <vector>

// Numbers beyond the double range ("1e400", a 400-digit integer) make the JSON library give up
// on the whole text. Our readers take such a number as 0, so the text is read again with each of
// them seen as "0". (Not "0" padded with spaces: the library keeps the characters it skipped
// since the last token, and a 16 MB number would become 16 MB of them.)

struct ByteSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Number tokens longer than this are read as 0 too, before the library sees them: no real value
// needs that many characters, and the library would keep a copy of the token (twice its size
// while the copy grows) and quote it whole in its error text: a 16 MB number would cost 100 MB.
inline constexpr std::size_t MAX_NUMBER_CHARS = 400;

// The number tokens outside strings longer than MAX_NUMBER_CHARS, in text order.
std::vector<ByteSpan> oversized_numbers(std::string_view text);

// The number tokens outside strings whose value is beyond the double range or that are longer
// than MAX_NUMBER_CHARS, in text order.
std::vector<ByteSpan> overflowing_numbers(std::string_view text);

// Walks a text as if each span held just "0".
class PatchedChars {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    PatchedChars() = default;
    PatchedChars(std::string_view text, const std::vector<ByteSpan>& spans, std::size_t pos)
        : text_(text), spans_(&spans), pos_(pos) {
        while (next_ < spans.size() && spans[next_].end <= pos_) ++next_;
    }

    char operator*() const { return in_span() ? '0' : text_[pos_]; }
    PatchedChars& operator++() {
        if (in_span()) {
            pos_ = (*spans_)[next_++].end;
        } else {
            ++pos_;
        }
        return *this;
    }
    PatchedChars operator++(int) {
        PatchedChars before = *this;
        ++*this;
        return before;
    }
    bool operator==(const PatchedChars& other) const { return pos_ == other.pos_; }

private:
    // At the start of the next span (a span is entered only at its start).
    bool in_span() const { return next_ < spans_->size() && pos_ == (*spans_)[next_].begin; }

    std::string_view text_;
    const std::vector<ByteSpan>* spans_ = nullptr;
    std::size_t pos_ = 0;
    std::size_t next_ = 0;  // the first span that does not end at or before pos_
};
