#pragma once
#include <cstddef>
#include <iterator>
#include <string_view>
#include <vector>

// Numbers beyond the double range ("1e400", a 400-digit integer) make the JSON library give up
// on the whole text. Our readers take such a number as 0, so the text is read again with each of
// them seen as "0" padded with spaces, which keeps every other byte where it was.

struct ByteSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The number tokens outside strings whose value is beyond the double range, in text order.
std::vector<ByteSpan> overflowing_numbers(std::string_view text);

// Walks a text as if each span held "0" followed by spaces.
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

    char operator*() const {
        if (next_ < spans_->size() && pos_ >= (*spans_)[next_].begin) {
            return pos_ == (*spans_)[next_].begin ? '0' : ' ';
        }
        return text_[pos_];
    }
    PatchedChars& operator++() {
        ++pos_;
        if (next_ < spans_->size() && pos_ >= (*spans_)[next_].end) ++next_;
        return *this;
    }
    PatchedChars operator++(int) {
        PatchedChars before = *this;
        ++*this;
        return before;
    }
    bool operator==(const PatchedChars& other) const { return pos_ == other.pos_; }

private:
    std::string_view text_;
    const std::vector<ByteSpan>* spans_ = nullptr;
    std::size_t pos_ = 0;
    std::size_t next_ = 0;  // the first span that does not end at or before pos_
};
