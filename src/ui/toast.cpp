/*
 * Sets the app's single toast, which expires four seconds from now.
 */
#include "ui/toast.h"

#include <utility>

void show_toast(AppState& app, std::string text, std::uint32_t colour) {
    app.toast = Toast{std::move(text), colour, MonotonicClock::now() + TOAST_DURATION};
}
