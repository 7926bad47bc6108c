/*
 * Turns raw kernel input_event records into shared input state and Button sends. Each record's
 * type, code and value are copied from its last eight bytes. Key records set the arrow held flags
 * and send the mapped Button on a press or repeat. Absolute-axis records store stick and hat
 * positions, send L2 or R2 while a trigger is past the threshold, and send a hat direction only
 * when the axis changes. The same HatEdges must be passed to every call, because it carries the
 * last hat values between records.
 */
#include "main/input/input_records.h"

#include <cstring>

namespace {

constexpr std::uint16_t EV_KEY = 1;
constexpr std::uint16_t EV_ABS = 3;

constexpr std::uint16_t KEY_UP = 103;
constexpr std::uint16_t KEY_LEFT = 105;
constexpr std::uint16_t KEY_RIGHT = 106;
constexpr std::uint16_t KEY_DOWN = 108;

constexpr std::uint16_t ABS_X = 0;
constexpr std::uint16_t ABS_Y = 1;
constexpr std::uint16_t ABS_Z = 2;
constexpr std::uint16_t ABS_RZ = 5;
constexpr std::uint16_t ABS_HAT0X = 16;
constexpr std::uint16_t ABS_HAT0Y = 17;

// Triggers report 0..255; past the middle counts as a press, on every record (no edge).
constexpr std::int32_t TRIGGER_THRESHOLD = 128;

// Several codes may share a Button; key_button stops at the first match, so a code listed twice
// would only ever give its first Button.
struct KeyMapping {
    std::uint16_t code;
    Button button;
};

// The console's face buttons are labelled the other way round from the kernel's names:
// BTN_EAST is the "A" a player presses to confirm.
constexpr KeyMapping KEY_MAP[] = {
    {KEY_UP, Button::Up},       {KEY_DOWN, Button::Down},   {KEY_LEFT, Button::Left},
    {KEY_RIGHT, Button::Right}, {28, Button::A},            {305, Button::A},
    {315, Button::Start},        {1, Button::B},             {304, Button::B},
    {308, Button::X},           {307, Button::Y},           {310, Button::L1},
    {311, Button::R1},          {312, Button::L2},          {313, Button::R2},
    {314, Button::Select},      {316, Button::Menu},        {14, Button::Backspace},
    {57, Button::Space},
};

// Only the four arrow codes have held flags. Any non-zero value (press 1 or repeat 2) holds the
// arrow, 0 releases it, and other codes change nothing.
void store_held(std::uint16_t code, bool down, InputState& state) {
    switch (code) {
        case KEY_UP: state.up_held.store(down, std::memory_order_relaxed); break;
        case KEY_LEFT: state.left_held.store(down, std::memory_order_relaxed); break;
        case KEY_RIGHT: state.right_held.store(down, std::memory_order_relaxed); break;
        case KEY_DOWN: state.down_held.store(down, std::memory_order_relaxed); break;
        default: break;
    }
}

void apply_key(const InputRecord& r, InputState& state, const Sender<Button>& sender) {
    store_held(r.code, r.value != 0, state);
    if (r.value != 1 && r.value != 2) return;  // releases and odd values send nothing
    Button button;
    // A repeat (value 2) sends the Button again, so a held key keeps sending for as long as the
    // kernel repeats it.
    if (key_button(r.code, button)) sender.send(button);
}

// A hat axis sends its direction only when it moves to an end from anywhere else.
void apply_hat(std::int32_t value, std::int32_t& last, std::atomic<std::int32_t>& field,
               Button negative, Button positive, const Sender<Button>& sender) {
    field.store(value, std::memory_order_relaxed);
    // Example: x goes 0, 1, 1, -1, 0 and sends Right, nothing, Left, nothing; the final 0 only
    // updates last.
    if (value == last) return;
    last = value;
    if (value == 1) sender.send(positive);
    if (value == -1) sender.send(negative);
}

void apply_abs(const InputRecord& r, HatEdges& hat, InputState& state, const Sender<Button>& sender) {
    switch (r.code) {
        case ABS_X: state.stick_x.store(r.value, std::memory_order_relaxed); break;
        case ABS_Y: state.stick_y.store(r.value, std::memory_order_relaxed); break;
        case ABS_Z:
            // The test is strictly above: 128 sends nothing and 129 sends L2.
            if (r.value > TRIGGER_THRESHOLD) sender.send(Button::L2);
            break;
        case ABS_RZ:
            if (r.value > TRIGGER_THRESHOLD) sender.send(Button::R2);
            break;
        case ABS_HAT0X: apply_hat(r.value, hat.last_x, state.hat_x, Button::Left, Button::Right, sender); break;
        case ABS_HAT0Y: apply_hat(r.value, hat.last_y, state.hat_y, Button::Up, Button::Down, sender); break;
        default: break;
    }
}

}  // namespace

InputRecord decode_input_record(const unsigned char* bytes, std::size_t record_size) {
    // record_size must be at least 8. With 24 the fields are read from offsets 16, 18 and 20, and
    // with 16 from 8, 10 and 12; memcpy needs no alignment.
    const unsigned char* tail = bytes + record_size - 8;
    InputRecord r;
    std::memcpy(&r.type, tail, 2);
    std::memcpy(&r.code, tail + 2, 2);
    std::memcpy(&r.value, tail + 4, 4);
    return r;
}

// Scans KEY_MAP in order; out is left untouched when false is returned.
bool key_button(std::uint16_t code, Button& out) {
    for (const KeyMapping& m : KEY_MAP) {
        if (m.code == code) {
            out = m.button;
            return true;
        }
    }
    return false;
}

void apply_input_record(const InputRecord& record, HatEdges& hat, InputState& state,
                        const Sender<Button>& sender) {
    // Any other record type is ignored.
    if (record.type == EV_KEY) apply_key(record, state, sender);
    if (record.type == EV_ABS) apply_abs(record, hat, state, sender);
}

std::size_t apply_input_records(const unsigned char* bytes, std::size_t length, std::size_t record_size,
                                HatEdges& hat, InputState& state, const Sender<Button>& sender) {
    // record_size must be non-zero. For example, length 40 with 24-byte records gives count 1 and
    // leaves 16 bytes unread.
    const std::size_t count = length / record_size;
    for (std::size_t i = 0; i < count; ++i) {
        apply_input_record(decode_input_record(bytes + i * record_size, record_size), hat, state, sender);
    }
    return count;
}
