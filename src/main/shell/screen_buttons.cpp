// Buttons of the keyboard, downloads and home screens, when no dialog or menu takes them.
#include <algorithm>

#include "keyboard/keyboard.h"
#include "main/shell/button_contexts.h"
#include "main/shell/navigation.h"
#include "main/shell/shell.h"
#include "ui/toast.h"

namespace {

// Home tiles form a grid four wide; selected_tile indexes home_links row by row.
constexpr std::size_t TILES_PER_ROW = 4;

// When keyboard_submit_address yields no address, the keyboard screen is left instead of
// navigating.
void keyboard_submit(Shell& shell) {
    const auto address = keyboard_submit_address(shell.keyboard.text, shell.app.search_engine);
    if (!address) {
        keyboard_leave(shell.app);
        return;
    }
    navigate_to(*address, shell.app, shell.pending);
}

// Cursor-mode A on home: header_target gets the target first; a tile or news row opens its address
// only when its index is within home_links or news.
void home_cursor_a(Shell& shell) {
    AppState& app = shell.app;
    if (!app.hovered) return;
    const HitTarget target = *app.hovered;
    if (header_target(target, shell)) return;
    if (target.kind == HitKind::HomeTile && target.index < app.home_links.size()) {
        // Copied: navigate_to takes a string_view and changes app while it runs.
        const std::string address = app.home_links[target.index].target;
        navigate_to(address, app, shell.pending);
    } else if (target.kind == HitKind::NewsRow && target.index < app.news.size()) {
        const std::string address = app.news[target.index].link;
        navigate_to(address, app, shell.pending);
    }
}

// Moves the selection without wrapping. With 10 tiles, Down from 6 is refused (6 + 4 = 10 is not
// below 10), Right from 7 is refused because 7 ends a row, and Up from 6 gives 2.
void home_dpad(Button button, Shell& shell) {
    AppState& app = shell.app;
    const std::size_t n = app.home_links.size();
    std::size_t& s = app.selected_tile;
    switch (button) {
        case Button::Up:
            if (s >= TILES_PER_ROW) s -= TILES_PER_ROW;
            break;
        case Button::Down:
            if (s + TILES_PER_ROW < n) s += TILES_PER_ROW;
            break;
        case Button::Left:
            if (s % TILES_PER_ROW != 0) --s;
            break;
        case Button::Right:
            if (s % TILES_PER_ROW != TILES_PER_ROW - 1 && s + 1 < n) ++s;
            break;
        case Button::A:
            // With no tiles, or a selection past the end, A opens nothing.
            if (s < n) {
                const std::string address = app.home_links[s].target;
                navigate_to(address, app, shell.pending);
            }
            break;
        default: break;
    }
}

}  // namespace

// Keyboard screen: D-pad moves the key focus, A presses the focused key and submits only when it
// reports Submit, Start submits at once, X leaves.
void url_input_button(Button button, Shell& shell) {
    Keyboard& kb = shell.keyboard;
    switch (button) {
        case Button::Up: keyboard_navigate(kb, KeyDirection::Up); break;
        case Button::Down: keyboard_navigate(kb, KeyDirection::Down); break;
        case Button::Left: keyboard_navigate(kb, KeyDirection::Left); break;
        case Button::Right: keyboard_navigate(kb, KeyDirection::Right); break;
        case Button::A:
            if (keyboard_press(kb) == KeyOutcome::Submit) keyboard_submit(shell);
            break;
        case Button::Start: keyboard_submit(shell); break;
        case Button::B:
            // The loading box over the keyboard offers B to cancel; the text stays as typed.
            if (shell.pending) {
                cancel_load(shell.app, shell.pending);
            } else {
                keyboard_backspace(kb, shell.app);
            }
            break;
        case Button::Backspace: keyboard_backspace(kb, shell.app); break;
        case Button::X: keyboard_leave(shell.app); break;
        case Button::Menu: exit_requested(shell); break;
        default: break;
    }
}

// Downloads screen: A leaves only on the back target, B always leaves, and X removes every entry
// not in DOWNLOAD_RUNNING, so running downloads stay listed.
void downloads_screen_button(Button button, Shell& shell) {
    AppState& app = shell.app;
    switch (button) {
        case Button::A:
            if (app.hovered && app.hovered->kind == HitKind::DownloadsBack) keyboard_leave(app);
            break;
        case Button::B: keyboard_leave(app); break;
        case Button::X:
            std::erase_if(app.downloads, [](const DownloadEntry& e) { return e.state != DOWNLOAD_RUNNING; });
            show_toast(app, "Đã xóa danh sách tải hoàn tất", TOAST_NEUTRAL);
            break;
        case Button::Menu: exit_requested(shell); break;
        default: break;
    }
}

// In cursor mode directions are ignored here and A acts on the hovered target; in D-pad mode both
// go to home_dpad.
void home_screen_button(Button button, Shell& shell) {
    AppState& app = shell.app;
    switch (button) {
        case Button::A:
            if (app.cursor_mode) {
                home_cursor_a(shell);
            } else {
                home_dpad(button, shell);
            }
            break;
        case Button::Up:
        case Button::Down:
        case Button::Left:
        case Button::Right:
            if (!app.cursor_mode) home_dpad(button, shell);
            break;
        case Button::X: app.screen = Screen::UrlInput; break;
        case Button::Y: app.menu_open = true; break;
        case Button::Menu: exit_requested(shell); break;
        default: break;
    }
}

