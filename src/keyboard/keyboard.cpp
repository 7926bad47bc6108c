/*
 * Holds the editing logic of the on-screen keyboard: a fixed grid of labels, a selection moved
 * without wrapping, key presses that either append their label or act as SPACE, BACK, CLEAR or
 * SEARCH, and turning the typed text into the address a submit opens. Every call edits the
 * Keyboard in place. keyboard_leave and keyboard_backspace touch AppState only to switch its
 * screen. Navigation keeps row and col inside the grid, and keyboard_press relies on that because
 * it indexes the rows without checks.
 */
#include "keyboard/keyboard.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "main/app_state.h"

// The rows have 11, 10, 10, 10 and 4 keys, so moving up or down must clamp the column.
// Multi-character labels other than the four action keys, such as ".com", are typed whole.
KeyRows keyboard_rows() {
    return {
        {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-"},
        {"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"},
        {"a", "s", "d", "f", "g", "h", "j", "k", "l", "."},
        {"z", "x", "c", "v", "b", "n", "m", "/", ":", ".com"},
        {"SPACE", "BACK", "CLEAR", "SEARCH"},
    };
}

namespace {

// Returns 0 for an empty row, so the clamp in navigation never underflows.
std::size_t last_col(const Keyboard& kb) {
    const std::size_t n = kb.rows[kb.row].size();
    return n == 0 ? 0 : n - 1;
}

// Removes the last character with all of its UTF-8 bytes (a lead byte and at most three
// continuation bytes), so a cut never leaves half a character behind.
void pop_last_char(std::string& text) {
    if (text.empty()) return;
    std::size_t cut = text.size() - 1;
    // Steps back over at most three continuation bytes (10xxxxxx) and stops on the first other
    // byte. For "é" (C3 A9), cut moves from 1 to 0 and both bytes are erased.
    for (int steps = 0; steps < 3 && cut > 0; ++steps) {
        if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80) break;
        --cut;
    }
    text.erase(cut);
}

}  // namespace

void keyboard_navigate(Keyboard& kb, KeyDirection direction) {
    switch (direction) {
        case KeyDirection::Up:
            if (kb.row > 0) --kb.row;
            kb.col = std::min(kb.col, last_col(kb));
            break;
        case KeyDirection::Down:
            if (kb.row + 1 < kb.rows.size()) ++kb.row;
            // From "-" at row 0, column 10, moving Down lands on row 1, whose last column is 9.
            kb.col = std::min(kb.col, last_col(kb));
            break;
        case KeyDirection::Left:
            if (kb.col > 0) --kb.col;
            break;
        case KeyDirection::Right:
            // Right stops at the end of the row instead of wrapping.
            kb.col = std::min(kb.col + 1, last_col(kb));
            break;
    }
}

KeyOutcome keyboard_press(Keyboard& kb) {
    const std::string& label = kb.rows[kb.row][kb.col];
    // Action labels are matched before the fallback, so the SPACE key types a blank and never the
    // word.
    if (label == "SPACE") {
        kb.text.push_back(' ');
    } else if (label == "BACK") {
        pop_last_char(kb.text);
    } else if (label == "CLEAR") {
        kb.text.clear();
    } else if (label == "SEARCH") {
        // The text is left as it is; the caller builds the address from it with
        // keyboard_submit_address.
        return KeyOutcome::Submit;
    } else {
        kb.text += label;
    }
    return KeyOutcome::Edited;
}

// Only the screen changes, so the typed text and the selection are kept for the next visit.
void keyboard_leave(AppState& app) { app.screen = app.page ? Screen::Page : Screen::Home; }

void keyboard_backspace(Keyboard& kb, AppState& app) {
    if (kb.text.empty()) {
        keyboard_leave(app);
    } else {
        pop_last_char(kb.text);
    }
}

std::optional<std::string> keyboard_submit_address(const std::string& text,
                                                   std::uint8_t search_engine) {
    if (text.empty()) return std::nullopt;
    static constexpr std::array<std::string_view, 4> kAddressPrefixes = {"http://", "https://",
                                                                         "dl:", "download:"};
    for (std::string_view prefix : kAddressPrefixes) {
        if (std::string_view(text).starts_with(prefix)) return text;
    }
    static constexpr std::array<std::string_view, 4> kQueryPrefixes = {"google:", "ddg:", "wiki:",
                                                                       "search:"};
    // An engine index above 3 falls back to the last prefix. For example, engine 1 with the text
    // "Linux" gives "ddg:Linux".
    return std::string(kQueryPrefixes[std::min<std::size_t>(search_engine, 3)]) + text;
}
