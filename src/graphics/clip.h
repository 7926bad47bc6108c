#pragma once
#include <algorithm>
#include <cstdint>

#include "framebuffer/framebuffer.h"

// The pixels drawing may write right now: the clip box within the back buffer, half-open, in 64
// bits so that far-off coordinates compare without overflow.
struct DrawBounds {
    std::int64_t x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    bool holds(std::int64_t x, std::int64_t y) const { return x0 <= x && x < x1 && y0 <= y && y < y1; }
};

inline DrawBounds draw_bounds(const Framebuffer& fb) {
    return {std::max<std::int64_t>(fb.clip.x0, 0), std::max<std::int64_t>(fb.clip.y0, 0),
            std::min<std::int64_t>(fb.clip.x1, static_cast<std::int64_t>(fb.width)),
            std::min<std::int64_t>(fb.clip.y1, static_cast<std::int64_t>(fb.height))};
}

// Narrows the clip to its part inside the box (x, y, w, h) for as long as the scope lives, then
// puts the previous clip back. An empty box hides all drawing: what is drawn meanwhile still
// records its hover targets and link rectangles but writes no pixel.
class ClipScope {
public:
    ClipScope(Framebuffer& fb, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h)
        : fb_(fb), saved_(fb.clip) {
        fb.clip.x0 = std::max(saved_.x0, x);
        fb.clip.y0 = std::max(saved_.y0, y);
        fb.clip.x1 = clamp_end(std::min<std::int64_t>(saved_.x1, std::int64_t{x} + std::max(w, 0)));
        fb.clip.y1 = clamp_end(std::min<std::int64_t>(saved_.y1, std::int64_t{y} + std::max(h, 0)));
    }
    ~ClipScope() { fb_.clip = saved_; }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    static std::int32_t clamp_end(std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    }
    Framebuffer& fb_;
    ClipBox saved_;
};

// Everything drawn while this lives is covered later in the frame, so nothing is written.
struct HiddenDrawing : ClipScope {
    explicit HiddenDrawing(Framebuffer& fb) : ClipScope(fb, 0, 0, 0, 0) {}
};
