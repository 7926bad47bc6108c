#include "web_engine/text/cleaned_length.h"

#include <algorithm>

#include "web_engine/text/text_utils.h"

namespace {

constexpr std::size_t MAX_ENTITY_NAME = 10;

bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Cleaned length of a + b when a ends with white space outside any entity: the two clean
// independently and meet at one space.
std::size_t joined(std::size_t a, std::size_t b) { return a == 0 ? b : b == 0 ? a : a + 1 + b; }

// The last point after `from` where the text may be cut so both sides clean independently:
// right after an ASCII white space byte that no entity reference spans. Entity names are read
// up to ';' for at most 10 bytes, and '>' bytes are dropped before they are read.
std::size_t last_split(std::string_view text, std::size_t from) {
    std::size_t best = from;
    std::size_t i = from;
    while (i < text.size()) {
        if (text[i] != '&') {
            if (is_ascii_space(text[i])) best = i + 1;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        std::size_t name = 0;
        bool resolved = false;
        while (j < text.size() && !resolved) {
            const char c = text[j++];
            if (c == '>') continue;
            resolved = c == ';' || ++name > MAX_ENTITY_NAME;
        }
        if (!resolved) break;  // the reference may still be completed by later text
        i = j;
    }
    return best;
}

// Counts the bytes appended since the last question: the tail of text.
void count_unread(CleanedLength& state, std::string_view text) {
    const std::size_t unread = std::min(state.unread_bytes, text.size());
    for (const char c : text.substr(text.size() - unread)) {
        if (c == '>') continue;
        const bool space = is_ascii_space(c);
        if (!space || !state.after_space) ++state.visible_since;
        state.after_space = space;
    }
    state.unread_bytes = 0;
}

}  // namespace

void note_appended(CleanedLength& state, std::string_view added) { state.unread_bytes += added.size(); }

bool cleaned_longer_than(CleanedLength& state, std::string_view text, std::size_t limit) {
    count_unread(state, text);
    if (state.last_length + 1 + state.visible_since <= limit) return false;
    return cleaned_length(state, text) > limit;
}

std::size_t cleaned_length(CleanedLength& state, std::string_view text) {
    count_unread(state, text);  // keeps after_space current for the next question
    if (state.known_bytes > text.size()) state = CleanedLength{};
    const std::string_view rest = text.substr(state.known_bytes);
    state.last_length = joined(state.known_length, clean_text(rest).size());
    state.visible_since = 0;
    const std::size_t split = last_split(text, state.known_bytes);
    if (split > state.known_bytes) {
        state.known_length = joined(state.known_length, clean_text(rest.substr(0, split - state.known_bytes)).size());
        state.known_bytes = split;
    }
    return state.last_length;
}
