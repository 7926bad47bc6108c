/*
 * Tests the on-screen keyboard model: its starting layout, how arrow moves clamp the selection,
 * how pressing the selected key edits the text or asks to submit, how backspace and leaving choose
 * the next screen from the app state, and how typed text becomes an address or a prefixed search.
 * Each case builds a fresh Keyboard, sets row, col and text directly, then calls the free
 * functions one step at a time.
 */
#include "keyboard/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/app_state.h"

namespace {

using D = KeyDirection;

// The five rows hold 11, 10, 10, 10 and 4 keys, and the starting selection is the "q" key, which
// the press cases show sits at row 1, column 0, under the eleven-key row that ends in "-".
TEST(KeyboardTest, StartsOnQWithEmptyText) {
    const Keyboard kb;
    EXPECT_EQ(kb.rows[kb.row][kb.col], "q");
    EXPECT_EQ(kb.text, "");
    const std::vector<std::size_t> counts = {11, 10, 10, 10, 4};
    ASSERT_EQ(kb.rows.size(), counts.size());
    for (std::size_t r = 0; r < counts.size(); ++r) EXPECT_EQ(kb.rows[r].size(), counts[r]) << r;
    EXPECT_EQ(kb.rows[0][10], "-");
    EXPECT_EQ(kb.rows[3][9], ".com");
    EXPECT_EQ(kb.rows[4], (std::vector<std::string>{"SPACE", "BACK", "CLEAR", "SEARCH"}));
}

// When rows differ in length, moving down clamps the column to the new row's last key: from "-" at
// (0, 10) down gives (1, 9), and from ".com" at (3, 9) down gives SEARCH at (4, 3). Going back up
// keeps column 3, so the selection does not return to ".com".
TEST(KeyboardTest, NavigateClampsWithoutWrapping) {
    struct Case {
        const char* name;
        std::size_t row, col;
        std::vector<D> moves;
        std::size_t want_row, want_col;
    };
    const std::vector<Case> cases = {
        {"left at first key", 1, 0, {D::Left}, 1, 0},
        {"right at last key", 1, 9, {D::Right}, 1, 9},
        {"right at last key of row 0", 0, 10, {D::Right}, 0, 10},
        {"up on row 0", 0, 4, {D::Up}, 0, 4},
        {"down on row 4", 4, 2, {D::Down}, 4, 2},
        {"down from .com lands on SEARCH, up gives v", 3, 9, {D::Down}, 4, 3},
        {"SEARCH then up", 3, 9, {D::Down, D::Up}, 3, 3},
        {"down from - selects p", 0, 10, {D::Down}, 1, 9},
        {"plain moves", 1, 0, {D::Right, D::Right, D::Down, D::Left}, 2, 1},
        {"down to the bottom row clamps once", 0, 10, {D::Down, D::Down, D::Down, D::Down}, 4, 3},
    };
    // A new Keyboard per case keeps one case's moves from leaking into the next.
    for (const Case& c : cases) {
        Keyboard kb;
        kb.row = c.row;
        kb.col = c.col;
        for (D d : c.moves) keyboard_navigate(kb, d);
        EXPECT_EQ(kb.row, c.want_row) << c.name;
        EXPECT_EQ(kb.col, c.want_col) << c.name;
        // After any sequence of moves the column must still index a key of the current row.
        EXPECT_LT(kb.col, kb.rows[kb.row].size()) << c.name;
    }
}

// Letter and ".com" keys append their label, SPACE appends a space, BACK removes one whole UTF-8
// character and leaves empty text unchanged, CLEAR empties the text, and SEARCH returns Submit
// without touching the text. Every case checks that pressing never moves the selection.
TEST(KeyboardTest, PressEditsTextBySelectedLabel) {
    struct Case {
        std::string before;
        std::size_t row, col;
        std::string after;
        KeyOutcome outcome;
    };
    const std::vector<Case> cases = {
        {"ab", 1, 0, "abq", KeyOutcome::Edited},
        {"x", 3, 9, "x.com", KeyOutcome::Edited},
        {"", 0, 10, "-", KeyOutcome::Edited},
        {"a", 4, 0, "a ", KeyOutcome::Edited},
        {"abc", 4, 1, "ab", KeyOutcome::Edited},
        {"", 4, 1, "", KeyOutcome::Edited},
        {"h\xE1\xBB\x8D", 4, 1, "h", KeyOutcome::Edited},  // "họ": the 3-byte character goes whole
        {"abc", 4, 2, "", KeyOutcome::Edited},
        {"linux", 4, 3, "linux", KeyOutcome::Submit},
    };
    for (const Case& c : cases) {
        Keyboard kb;
        kb.text = c.before;
        kb.row = c.row;
        kb.col = c.col;
        EXPECT_EQ(keyboard_press(kb), c.outcome) << c.before << " " << kb.rows[c.row][c.col];
        EXPECT_EQ(kb.text, c.after) << c.before << " " << kb.rows[c.row][c.col];
        EXPECT_EQ(kb.row, c.row);
        EXPECT_EQ(kb.col, c.col);
    }
}

// Backspace on "abé" drops the two-byte é and stays on UrlInput. On empty text it leaves the input
// screen, going to Page when app.page is set and to Home otherwise; keyboard_leave makes the same
// choice whatever the text.
TEST(KeyboardTest, BackspaceAndLeave) {
    struct Case {
        const char* name;
        std::string text;
        bool has_page;
        std::string want_text;
        Screen want_screen;
    };
    const std::vector<Case> cases = {
        {"deletes last character", "ab\xC3\xA9", true, "ab", Screen::UrlInput},
        {"empty text leaves to the page", "", true, "", Screen::Page},
        {"empty text leaves home without a page", "", false, "", Screen::Home},
    };
    for (const Case& c : cases) {
        Keyboard kb;
        kb.text = c.text;
        kb.row = 2;
        kb.col = 5;
        AppState app;
        app.screen = Screen::UrlInput;
        if (c.has_page) app.page = Page{};
        keyboard_backspace(kb, app);
        EXPECT_EQ(kb.text, c.want_text) << c.name;
        EXPECT_EQ(app.screen, c.want_screen) << c.name;
        EXPECT_EQ(kb.row, 2u) << c.name;
        EXPECT_EQ(kb.col, 5u) << c.name;
    }

    for (bool has_page : {true, false}) {
        AppState app;
        app.screen = Screen::UrlInput;
        if (has_page) app.page = Page{};
        keyboard_leave(app);
        EXPECT_EQ(app.screen, has_page ? Screen::Page : Screen::Home);
    }
}

TEST(KeyboardTest, SubmitAddress) {
    struct Case {
        std::string text;
        std::uint8_t engine;
        std::optional<std::string> want;
    };
    const std::vector<Case> cases = {
        {"", 0, std::nullopt},
        {"https://example.com/a b", 1, "https://example.com/a b"},
        {"http://x", 3, "http://x"},
        {"dl:http://x/f.zip", 0, "dl:http://x/f.zip"},
        {"download:f", 2, "download:f"},
        {"linux", 0, "google:linux"},
        {"linux", 1, "ddg:linux"},
        {"linux", 2, "wiki:linux"},
        {"linux", 3, "search:linux"},
        {"linux", 200, "search:linux"},
        {" ", 0, "google: "},
        {"HTTPS://X", 1, "ddg:HTTPS://X"},
        {"wiki:RetroArch", 0, "google:wiki:RetroArch"},
        {"example.com", 0, "google:example.com"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyboard_submit_address(c.text, c.engine), c.want) << c.text << " " << int(c.engine);
    }
}

}  // namespace
