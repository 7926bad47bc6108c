#pragma once
#include <cstddef>
#include <string_view>

// The length of clean_text of a text that only grows (and holds no '<'), kept up to date
// without cleaning the whole text at every question: the article scanner asks at every
// closing div, and a long run of invisible text (white space, &nbsp;) would otherwise be
// cleaned over and over.
struct CleanedLength {
    std::size_t known_bytes = 0;  // prefix whose cleaned length is known; it ends on white space
    std::size_t known_length = 0;  // outside any entity, so the rest cleans independently
    std::size_t last_length = 0;   // cleaned length at the last question
    std::size_t visible_since = 0;  // bytes added since then that may show: '>' not counted,
                                    // a run of white space counted once (it becomes one space)
    bool after_space = false;       // the last byte added (not counting '>') was white space
    std::size_t unread_bytes = 0;   // appended since, not yet counted into visible_since
};

// Records bytes appended to the text. They are only counted once a question is asked: most
// texts are cleaned for good before anyone asks.
void note_appended(CleanedLength& state, std::string_view added);
// Whether the cleaned text is longer than limit. Cleaning never lengthens text, so the answer
// is often known without cleaning anything.
bool cleaned_longer_than(CleanedLength& state, std::string_view text, std::size_t limit);
// The exact length of clean_text(text), cleaning only the text after the known prefix.
std::size_t cleaned_length(CleanedLength& state, std::string_view text);
