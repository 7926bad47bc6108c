#pragma once
#include <atomic>
#include <cstdint>

// The logical buttons the input reader sends to the frame loop: the 16 of the controls, then
// START, which is A everywhere but on the keyboard, where it submits.
enum class Button : std::uint8_t {
    Up = 0,
    Down = 1,
    Left = 2,
    Right = 3,
    A = 4,
    B = 5,
    X = 6,
    Y = 7,
    L1 = 8,
    R1 = 9,
    L2 = 10,
    R2 = 11,
    Select = 12,
    Menu = 13,
    Backspace = 14,
    Space = 15,
    Start = 16,
};

// Held directions and axis positions. The input reader is the only writer and the frame loop the
// only reader; each field is written and read whole, so atomics without a lock are enough.
struct InputState {
    std::atomic<std::int32_t> hat_x{0};
    std::atomic<std::int32_t> hat_y{0};
    std::atomic<std::int32_t> stick_x{0};
    std::atomic<std::int32_t> stick_y{0};
    std::atomic<bool> left_held{false};
    std::atomic<bool> right_held{false};
    std::atomic<bool> up_held{false};
    std::atomic<bool> down_held{false};
};
