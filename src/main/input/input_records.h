#pragma once
#include <cstddef>
#include <cstdint>

#include "main/channel.h"
#include "main/input_state.h"

// The fields of one kernel input_event record that the reader uses. The time stamp leads the
// record and is skipped, so type, code and value are always its last eight bytes.
struct InputRecord {
    std::uint16_t type = 0;
    std::uint16_t code = 0;
    std::int32_t value = 0;
};

// Record sizes of the two kernel layouts: 64-bit and 32-bit time stamps.
inline constexpr std::size_t INPUT_RECORD_SIZE_64 = 24;
inline constexpr std::size_t INPUT_RECORD_SIZE_32 = 16;

// `record_size` bytes in native byte order.
InputRecord decode_input_record(const unsigned char* bytes, std::size_t record_size);

// Hat positions last seen, one per axis for the whole reader (not per device), so a press is
// sent only when an axis moves to an end.
struct HatEdges {
    std::int32_t last_x = 0;
    std::int32_t last_y = 0;
};

// Applies one record: the held flags and axes go into `state` first (each field stored whole),
// then the press, if any, is sent.
void apply_input_record(const InputRecord& record, HatEdges& hat, InputState& state,
                        const Sender<Button>& sender);

// The Button a key code sends on press or auto-repeat, or none.
bool key_button(std::uint16_t code, Button& out);

// Applies the whole records among `length` bytes, in order; a partial record at the end is
// dropped (the kernel never splits one, so it can only be garbage). Returns how many it applied.
std::size_t apply_input_records(const unsigned char* bytes, std::size_t length, std::size_t record_size,
                                HatEdges& hat, InputState& state, const Sender<Button>& sender);
