#pragma once
#include <cstdint>
#include <string>

// Screen rectangle of one visible link row of the page view, in drawing (top to bottom) order.
// The shell steps through these with the D-pad and opens the selected one with A.
struct LinkRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
    std::string url;  // empty when the line has no link
};
