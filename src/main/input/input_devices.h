#pragma once
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "main/channel.h"
#include "main/input/input_records.h"
#include "main/input_state.h"

// What the reader thread keeps: the devices that opened, in the order they opened, one read
// buffer of 16 records allocated once, and the hat edges. Closes its devices when it goes, which
// in the program is never (the reader runs until the process ends).
struct InputDevices {
    std::vector<int> fds;
    std::vector<unsigned char> buffer;
    std::size_t record_size = INPUT_RECORD_SIZE_64;
    HatEdges hat;

    InputDevices() = default;
    InputDevices(InputDevices&& other) noexcept;
    InputDevices& operator=(InputDevices&&) = delete;
    ~InputDevices();
};

inline constexpr std::size_t INPUT_RECORDS_PER_READ = 16;

// Opens event0..event9 under `folder`, read-only and non-blocking, logging each one that opens.
InputDevices open_input_devices(const std::string& folder, std::size_t record_size);

// One read of every device in order. True when at least one read brought a whole record.
bool read_input_pass(InputDevices& devices, InputState& state, const Sender<Button>& sender);

// The reader's loop: passes until `stop` is set, sleeping 16 ms after a pass without records.
// Logs and returns at once when no device opens.
void run_input_reader(const Sender<Button>& sender, InputState& state, std::size_t record_size,
                      const std::string& folder, const std::atomic<bool>& stop);
