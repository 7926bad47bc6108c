// Buttons of the four screens, when no dialog or menu takes them.
#include <algorithm>

#include "keyboard/keyboard.h"
#include "main/shell/button_contexts.h"
#include "main/shell/navigation.h"
#include "main/shell/reading_size.h"
#include "main/shell/shell.h"
#include "main/shell/worker_starts.h"
#include "ui/toast.h"

namespace {

constexpr std::int32_t DPAD_SCROLL_STEP = 50;
constexpr std::int32_t TRIGGER_SCROLL_STEP = 220;
constexpr std::size_t TILES_PER_ROW = 4;

void keyboard_submit(Shell& shell) {
    const auto address = keyboard_submit_address(shell.keyboard.text, shell.app.search_engine);
    if (!address) {
        keyboard_leave(shell.app);
        return;
    }
    navigate_to(*address, shell.app, shell.pending);
}

void scroll_page(AppState& app, std::int32_t delta) {
    if (!app.page) return;
    Page& page = *app.page;
    page.scroll = delta < 0 ? std::max(page.scroll + delta, 0) : std::min(page.scroll + delta, page.max_scroll);
}

// What the header's pointable elements do; true when `target` was one of them.
bool header_target(const HitTarget& target, Shell& shell) {
    AppState& app = shell.app;
    switch (target.kind) {
        case HitKind::UrlBar:
        case HitKind::SearchButton: app.screen = Screen::UrlInput; return true;
        case HitKind::MenuButton: app.menu_open = !app.menu_open; return true;
        case HitKind::ModeToggle: app.cursor_mode = !app.cursor_mode; return true;
        case HitKind::DownloadsButton: app.screen = Screen::Downloads; return true;
        default: return false;
    }
}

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

void page_dpad_a(Shell& shell) {
    AppState& app = shell.app;
    if (!app.page || app.link_rects.empty()) return;
    const std::size_t i = std::min(app.page->selected_link, app.link_rects.size() - 1);
    const std::string url = app.link_rects[i].url;
    navigate_to(url, app, shell.pending);
}

void page_x(Shell& shell) {
    AppState& app = shell.app;
    const auto& target = app.hovered;
    if (target && (target->kind == HitKind::ImageView || target->kind == HitKind::ImageSave)) {
        save_image(shell, target->index);
        return;
    }
    app.screen = Screen::UrlInput;
}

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

void home_cursor_a(Shell& shell) {
    AppState& app = shell.app;
    if (!app.hovered) return;
    const HitTarget target = *app.hovered;
    if (header_target(target, shell)) return;
    if (target.kind == HitKind::HomeTile && target.index < app.home_links.size()) {
        const std::string address = app.home_links[target.index].target;
        navigate_to(address, app, shell.pending);
    } else if (target.kind == HitKind::NewsRow && target.index < app.news.size()) {
        const std::string address = app.news[target.index].link;
        navigate_to(address, app, shell.pending);
    }
}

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
            if (s < n) {
                const std::string address = app.home_links[s].target;
                navigate_to(address, app, shell.pending);
            }
            break;
        default: break;
    }
}

}  // namespace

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
        case Button::B:
        case Button::Backspace: keyboard_backspace(kb, shell.app); break;
        case Button::X: keyboard_leave(shell.app); break;
        case Button::Menu: exit_requested(shell); break;
        default: break;
    }
}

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
