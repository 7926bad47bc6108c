#pragma once
#include "main/input_state.h"

struct Shell;

// One button, in the first context that takes it: SELECT anywhere, then the overlay drawn on
// top (update dialog, download dialog, tools menu), then the current screen. Every button marks
// the frame for drawing.
void handle_button(Button button, Shell& shell);
