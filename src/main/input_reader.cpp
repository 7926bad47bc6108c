#include "main/input_reader.h"

#include "main/input/input_devices.h"

// The program never stops its reader: it polls until the process ends.
void input_reader(Sender<Button> sender, std::shared_ptr<InputState> state, std::size_t record_size,
                  std::string device_folder) {
    static const std::atomic<bool> never{false};
    run_input_reader(sender, *state, record_size, device_folder, never);
}
