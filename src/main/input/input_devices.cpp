#include "main/input/input_devices.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {
// Idle polling period: bounds both the polling cost and how long a press waits to be read.
constexpr auto IDLE_SLEEP = std::chrono::milliseconds(16);
constexpr int DEVICE_COUNT = 10;
}  // namespace

InputDevices::InputDevices(InputDevices&& other) noexcept
    : fds(std::move(other.fds)), buffer(std::move(other.buffer)), record_size(other.record_size), hat(other.hat) {
    other.fds.clear();
}

InputDevices::~InputDevices() {
    for (int fd : fds) close(fd);
}

InputDevices open_input_devices(const std::string& folder, std::size_t record_size) {
    InputDevices devices;
    devices.record_size = record_size;
    devices.buffer.resize(record_size * INPUT_RECORDS_PER_READ);
    for (int n = 0; n < DEVICE_COUNT; ++n) {
        const std::string path = folder + "/event" + std::to_string(n);
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;  // absent or not ours: skipped without a word
        std::fprintf(stderr, "[Input] Opened input device: %s\n", path.c_str());
        devices.fds.push_back(fd);
    }
    return devices;
}

bool read_input_pass(InputDevices& devices, InputState& state, const Sender<Button>& sender) {
    bool any = false;
    for (int fd : devices.fds) {
        // Errors (nothing waiting, a device unplugged) count as a read without records; the
        // device stays and is read again next pass.
        const ssize_t n = read(fd, devices.buffer.data(), devices.buffer.size());
        if (n < static_cast<ssize_t>(devices.record_size)) continue;
        apply_input_records(devices.buffer.data(), static_cast<std::size_t>(n), devices.record_size,
                            devices.hat, state, sender);
        any = true;
    }
    return any;
}

void run_input_reader(const Sender<Button>& sender, InputState& state, std::size_t record_size,
                      const std::string& folder, const std::atomic<bool>& stop) {
    InputDevices devices = open_input_devices(folder, record_size);
    if (devices.fds.empty()) {
        std::fprintf(stderr, "[Input] No /dev/input/event* devices found.\n");
        return;
    }
    while (!stop.load(std::memory_order_relaxed)) {
        if (!read_input_pass(devices, state, sender)) std::this_thread::sleep_for(IDLE_SLEEP);
    }
}

