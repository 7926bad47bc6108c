#pragma once

struct Canvas;
struct AppState;
struct Keyboard;

// Draws one whole frame into the back buffer from the state and rebuilds `hovered`.
// The caller shows the frame afterwards.
void render_frame(Canvas& canvas, AppState& app, const Keyboard& keyboard);
