// Buttons of the page screen.
#include <algorithm>

#include "main/shell/button_contexts.h"
#include "main/shell/navigation.h"
#include "main/shell/reading_size.h"
#include "main/shell/shell.h"
#include "main/shell/pictures.h"

namespace {

// Pixels moved per D-pad Up/Down press; the L2/R2 triggers move the larger step below.
constexpr std::int32_t DPAD_SCROLL_STEP = 50;
constexpr std::int32_t TRIGGER_SCROLL_STEP = 220;

// Upward moves stop at 0 and downward ones at max_scroll, so scroll 30 with Up (-50) gives 0; with
// no page nothing changes.
void scroll_page(AppState& app, std::int32_t delta) {
    if (!app.page) return;
    Page& page = *app.page;
    page.scroll = delta < 0 ? std::max(page.scroll + delta, 0) : std::min(page.scroll + delta, page.max_scroll);
}

// Cursor-mode A acts on the hovered target; header_target gets it first, and when it reports true
// nothing else happens.
void page_cursor_a(Shell& shell) {
    AppState& app = shell.app;
    if (!app.hovered) return;
    const HitTarget target = *app.hovered;
    if (header_target(target, shell)) return;
    switch (target.kind) {
        case HitKind::BackButton: go_back(app, shell.pending); break;
        case HitKind::Link: navigate_to(target.url, app, shell.pending); break;
        case HitKind::ImageView: start_image_fetch(shell, target.index); break;
        case HitKind::ImageSave: save_image(shell, target.index); break;
        default: break;
    }
}

// D-pad-mode A follows the selected link. selected_link is clamped to the last rect, so an index
// past the rects laid out now (7 with 5 rects) opens link 4; with no rects nothing happens.
void page_dpad_a(Shell& shell) {
    AppState& app = shell.app;
    if (!app.page || app.link_rects.empty()) return;
    const std::size_t i = std::min(app.page->selected_link, app.link_rects.size() - 1);
    // Copied first: navigate_to takes a string_view and changes app while it runs.
    const std::string url = app.link_rects[i].url;
    navigate_to(url, app, shell.pending);
}

// X on a picture's view or save target saves that picture; anywhere else it opens the address
// input screen.
void page_x(Shell& shell) {
    AppState& app = shell.app;
    const auto& target = app.hovered;
    if (target && (target->kind == HitKind::ImageView || target->kind == HitKind::ImageSave)) {
        save_image(shell, target->index);
        return;
    }
    app.screen = Screen::UrlInput;
}

// Only in D-pad mode: Up/Down scroll by DPAD_SCROLL_STEP, while Left/Right move the link selection
// within 0 to link_rects.size() - 1 without wrapping.
void page_dpad_direction(Button button, AppState& app) {
    if (app.cursor_mode || !app.page) return;
    Page& page = *app.page;
    switch (button) {
        case Button::Up: scroll_page(app, -DPAD_SCROLL_STEP); break;
        case Button::Down: scroll_page(app, DPAD_SCROLL_STEP); break;
        case Button::Left:
            if (page.selected_link > 0) --page.selected_link;
            break;
        case Button::Right:
            if (page.selected_link + 1 < app.link_rects.size()) ++page.selected_link;
            break;
        default: break;
    }
}

}  // namespace

// Page-screen dispatch: A depends on cursor_mode, L1/R1 step the reading size down or up, L2/R2
// scroll by the trigger step.
void page_screen_button(Button button, Shell& shell) {
    AppState& app = shell.app;
    switch (button) {
        case Button::Up:
        case Button::Down:
        case Button::Left:
        case Button::Right: page_dpad_direction(button, app); break;
        case Button::A:
            if (app.cursor_mode) {
                page_cursor_a(shell);
            } else {
                page_dpad_a(shell);
            }
            break;
        case Button::B: go_back(app, shell.pending); break;
        case Button::X: page_x(shell); break;
        case Button::Y: app.menu_open = true; break;
        case Button::L1: change_reading_size(shell, reading_size_smaller(app.font_scale)); break;
        case Button::R1: change_reading_size(shell, reading_size_larger(app.font_scale)); break;
        case Button::L2: scroll_page(app, -TRIGGER_SCROLL_STEP); break;
        case Button::R2: scroll_page(app, TRIGGER_SCROLL_STEP); break;
        case Button::Menu: exit_requested(shell); break;
        default: break;
    }
}
