/*
 * Routes each button to exactly one context. SELECT is taken first, then START is remapped, then
 * the topmost open overlay, then the current screen. Every button sets the dirty flag before
 * routing, so the frame is redrawn even when no context acts on the button.
 */
#include "main/shell/buttons.h"

#include <cstdio>

#include "main/shell/button_contexts.h"
#include "main/shell/shell.h"

void exit_requested(Shell& shell) {
    std::fprintf(stderr, "[Native] MENU pressed. Exiting cleanly to MainUI.\n");
    // Only clears the running flag; the loop stops at its next check.
    shell.running = false;
}

bool header_target(const HitTarget& target, Shell& shell) {
    AppState& app = shell.app;
    switch (target.kind) {
        case HitKind::UrlBar:
        // Both the address bar and the search button open the same URL input screen.
        case HitKind::SearchButton: app.screen = Screen::UrlInput; return true;
        case HitKind::MenuButton: app.menu_open = !app.menu_open; return true;
        case HitKind::ModeToggle: app.cursor_mode = !app.cursor_mode; return true;
        case HitKind::DownloadsButton: app.screen = Screen::Downloads; return true;
        default: return false;
    }
}

void handle_button(Button button, Shell& shell) {
    shell.dirty = true;
    AppState& app = shell.app;
    if (button == Button::Select) {
        app.cursor_mode = !app.cursor_mode;
        std::fprintf(stderr, "[Native] Cursor toggled: %s\n", app.cursor_mode ? "true" : "false");
        return;
    }
    // START submits on the keyboard and is A everywhere else, dialogs over the keyboard included.
    const bool overlay = app.update_info || app.download_request || app.menu_open;
    // With the tools menu open over the URL input screen, START becomes A for the menu. On the
    // bare URL input screen it stays START.
    if (button == Button::Start && (overlay || app.screen != Screen::UrlInput)) button = Button::A;
    // Overlays take buttons in drawing order, top first, so a button never acts on a dialog
    // hidden under another one.
    if (app.update_info) return update_dialog_button(button, shell);
    if (app.download_request) return download_dialog_button(button, shell);
    if (app.menu_open) return tools_menu_button(button, shell);
    // There is no default case: a screen value outside these four ignores the button.
    switch (app.screen) {
        case Screen::UrlInput: return url_input_button(button, shell);
        case Screen::Downloads: return downloads_screen_button(button, shell);
        case Screen::Page: return page_screen_button(button, shell);
        case Screen::Home: return home_screen_button(button, shell);
    }
}
