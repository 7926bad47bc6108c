#pragma once
#include <cstdint>
#include <string>

#include "main/app_state.h"

inline constexpr auto TOAST_DURATION = std::chrono::seconds(4);

// The one setter of the toast: replaces any present toast; it shows for four seconds from now.
// Marking the frame for drawing is the caller's business.
void show_toast(AppState& app, std::string text, std::uint32_t colour);
