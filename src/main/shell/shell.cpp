/*
 * Builds the shell from the framebuffer's size and lays the shown page out again at the shell's
 * sizes, so every later layout reuses the column width fixed here.
 */
#include "main/shell/shell.h"

#include "graphics/canvas.h"
#include "graphics/layout.h"

Shell make_shell(AppState& app, Canvas& canvas, Keyboard& keyboard, Receiver<Button>& buttons,
                 const InputState& input, WorkerChannels& channels) {
    const Framebuffer& fb = canvas.framebuffer;
    const auto width = static_cast<std::int32_t>(fb.width);
    Shell shell{app, canvas, keyboard, buttons, input, channels};
    shell.width = width;
    shell.height = static_cast<std::int32_t>(fb.height);
    // For example, a 640-pixel-wide screen gives a 552-pixel layout column.
    shell.layout_width = width - 88;
    return shell;
}

void relayout_page(Shell& shell) {
    // With no page shown, nothing is laid out.
    if (shell.app.page) layout_page(*shell.app.page, shell.canvas, shell.layout_width, shell.height, shell.app.font_scale);
}
