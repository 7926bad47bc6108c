#pragma once
#include "main/input_state.h"
#include "ui/hit_target.h"

struct Shell;

// The contexts a button can go to; each does only what it lists and ignores other buttons.
void download_dialog_button(Button button, Shell& shell);
void tools_menu_button(Button button, Shell& shell);
void update_dialog_button(Button button, Shell& shell);
void url_input_button(Button button, Shell& shell);
void downloads_screen_button(Button button, Shell& shell);
void page_screen_button(Button button, Shell& shell);
void home_screen_button(Button button, Shell& shell);

// The header's pointable elements, on the home and page screens; true when `target` was one.
bool header_target(const HitTarget& target, Shell& shell);
// MENU on a screen: the frame loop ends after this pass.
void exit_requested(Shell& shell);
