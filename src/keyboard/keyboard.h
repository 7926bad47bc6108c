#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct AppState;
struct Canvas;

using KeyRows = std::vector<std::vector<std::string>>;

// The five rows of key labels, top to bottom.
KeyRows keyboard_rows();

// The on-screen keyboard of the URL input screen. It lives for the whole run, so the typed text
// and the selection survive between visits.
struct Keyboard {
    KeyRows rows = keyboard_rows();
    std::string text;
    std::size_t row = 1;  // starts on "q"
    std::size_t col = 0;
};

enum class KeyDirection : std::uint8_t { Up, Down, Left, Right };

// What a key press asks of the caller: the SEARCH key hands the text over for submitting,
// which needs navigation and so is done by the shell.
enum class KeyOutcome : std::uint8_t { Edited, Submit };

// Moves the selection without wrapping; the column is clamped to the new row's length.
void keyboard_navigate(Keyboard& kb, KeyDirection direction);
// Presses the selected key.
KeyOutcome keyboard_press(Keyboard& kb);
// Deletes the last character, or leaves the screen when the text is empty.
void keyboard_backspace(Keyboard& kb, AppState& app);
// Back to the page when there is one, else home. Text and selection stay.
void keyboard_leave(AppState& app);
// The address a submit opens: the text unchanged when it starts with an address prefix, else
// the search engine's query template filled with it; none for an empty text (the submit then
// leaves the screen).
std::optional<std::string> keyboard_submit_address(const std::string& text,
                                                   std::uint8_t search_engine);

// The keyboard overlay, drawn over the page or home screen.
void draw_keyboard(Canvas& canvas, const Keyboard& kb, std::int32_t w, std::int32_t h);
