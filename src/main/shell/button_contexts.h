#pragma once
#include "main/input_state.h"

struct Shell;

// The contexts a button can go to; each does only what it lists and ignores other buttons.
void download_dialog_button(Button button, Shell& shell);
void tools_menu_button(Button button, Shell& shell);
void update_dialog_button(Button button, Shell& shell);
void url_input_button(Button button, Shell& shell);
void downloads_screen_button(Button button, Shell& shell);
void page_screen_button(Button button, Shell& shell);
void home_screen_button(Button button, Shell& shell);

// MENU on a screen: the frame loop ends after this pass.
void exit_requested(Shell& shell);
