#pragma once
#include <optional>
#include <string>
#include <string_view>

struct Framebuffer;
struct Canvas;
struct AppState;
struct Keyboard;

// What a screenshot path's extension asks for; Unwritable covers the image formats this program
// knows of but cannot encode.
enum class ScreenshotFormat { Png, Webp, Jpeg, Unwritable };

// The format named by the extension of the path's final component (any ASCII letter case); none
// when there is no extension or it names no image format.
std::optional<ScreenshotFormat> screenshot_format(std::string_view path);

// Writes the back buffer to `path`: PNG as 8-bit RGBA, WebP as lossless RGBA. Returns the error
// text, or none when the file was written. For a recognised format the file is created (or
// truncated) before encoding, so a format that cannot be written leaves an empty file behind.
std::optional<std::string> save_screenshot(const Framebuffer& fb, const std::string& path);

// save_screenshot plus its log line, success or failure. Returns whether the file was written.
bool save_screenshot_logged(const Framebuffer& fb, const std::string& path);

// The one-frame run of "--screenshot": draws the frame the options produced (no flush to the
// device), saves it, then closes the framebuffer. The exit status is 0 whether or not the file
// was written.
int run_screenshot(Canvas& canvas, AppState& app, const Keyboard& keyboard, Framebuffer& fb, const std::string& path);
