// Buttons taken by the download dialog, the tools menu and the update dialog.
#include <optional>

#include "main/shell/button_contexts.h"
#include "main/shell/navigation.h"
#include "main/shell/reading_size.h"
#include "main/shell/shell.h"
#include "main/shell/worker_starts.h"
#include "ui/toast.h"

namespace {

// None when the pointer is over nothing. The dialogs treat that as their main action (start or
// install).
std::optional<HitKind> hovered_kind(const AppState& app) {
    return app.hovered ? std::optional<HitKind>(app.hovered->kind) : std::nullopt;
}

// Wraps around: with three folders and index 2 selected, the next index is 0. The destination path
// is rebuilt from the new folder and the file name. With no folders, both the selection and the
// path stay as they were.
void next_folder(DownloadRequest& request) {
    if (request.folders.empty()) return;
    request.selected = (request.selected + 1) % request.folders.size();
    request.dest_path = request.folders[request.selected] + "/" + request.file_name;
}

// Reload fetches the address the page was requested under: the page's own url field is not
// always an address that gives the same page back (built-in and search pages).
void reload_page(Shell& shell) {
    AppState& app = shell.app;
    if (!app.page) return;
    const std::string address = app.page_key;
    // Dropping the cached entry makes navigate_to fetch the page again rather than show the stored
    // copy.
    app.page_cache.erase(address);
    navigate_to(address, app, shell.pending, true);
}

// Items are numbered by position in the menu. Items 1 and 2 return early so the menu stays open
// while cycling. Every other item, including an unknown index, falls through to close the menu.
void menu_item(Shell& shell, std::size_t item) {
    AppState& app = shell.app;
    switch (item) {
        case 0: app.screen = Screen::Downloads; break;
        // Cycles through four values: 3 becomes 0.
        case 1: app.search_engine = static_cast<std::uint8_t>((app.search_engine + 1) % 4); return;
        case 2:
            app.font_scale = reading_size_cycle(app.font_scale);
            // Text size changes line breaks, so the open page is laid out again before the toast
            // reports the new size.
            relayout_page(shell);
            show_toast(app, "Cỡ chữ đọc báo: " + reading_size_percent(app.font_scale) + "% [L1/R1]", TOAST_INFO);
            return;
        case 3:
            app.menu_open = false;
            start_update_check(shell);
            return;
        case 4:
            app.menu_open = false;
            reload_page(shell);
            return;
        case 5: app.screen = Screen::Home; break;
        default: break;
    }
    app.menu_open = false;
}

}  // namespace

// Dereferences download_request without a check, so it relies on the router calling this only
// while a request exists.
void download_dialog_button(Button button, Shell& shell) {
    AppState& app = shell.app;
    if (button == Button::B) {
        app.download_request.reset();
    } else if (button == Button::X) {
        next_folder(*app.download_request);
    } else if (button == Button::A) {
        const auto kind = hovered_kind(app);
        // A with nothing hovered counts as pressing Start.
        if (!kind || kind == HitKind::DownloadStart) {
            start_download(shell);
        } else if (kind == HitKind::DownloadFolder) {
            next_folder(*app.download_request);
        } else if (kind == HitKind::DownloadCancel) {
            app.download_request.reset();
        }
    }
}

void tools_menu_button(Button button, Shell& shell) {
    AppState& app = shell.app;
    if (button == Button::B || button == Button::Y) {
        app.menu_open = false;
    } else if (button == Button::A) {
        if (app.hovered && app.hovered->kind == HitKind::MenuItem) {
            menu_item(shell, app.hovered->index);
        } else {
            app.menu_open = false;
        }
    }
}

void update_dialog_button(Button button, Shell& shell) {
    AppState& app = shell.app;
    if (button == Button::B) {
        app.update_info.reset();
    } else if (button == Button::A) {
        const auto kind = hovered_kind(app);
        // As in the download dialog, A with nothing hovered means Install.
        if (!kind || kind == HitKind::UpdateInstall) {
            start_update_install(shell);
        } else if (kind == HitKind::UpdateClose) {
            app.update_info.reset();
        }
    }
}
