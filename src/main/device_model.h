#pragma once
#include <cstddef>
#include <string>

inline constexpr const char* DEVICE_MODEL_FILE = "/etc/trimui_device.txt";

// Whether the device model names the Brick console: the model file when it can be read as
// UTF-8 text, otherwise the TRIMUI_DEVICE variable.
bool device_is_brick(const std::string& model_file = DEVICE_MODEL_FILE);

// Whether TRIMUI_SIMULATOR ("1", or "true" in any letter case) forces the RAM back buffer.
bool simulator_forced();

struct ScreenSize {
    std::size_t width;
    std::size_t height;
};
ScreenSize fallback_size(bool brick);
