#pragma once
#include <cstddef>
#include <memory>
#include <string>

#include "main/channel.h"
#include "main/input_state.h"

inline constexpr const char* INPUT_DEVICE_FOLDER = "/dev/input";

// Thread body: opens event0..event9 under `device_folder` (non-blocking) and, for as long as one
// of them is open, turns their records (`record_size` bytes each: 24 on 64-bit targets, 16 on
// 32-bit ARM) into Button values on the channel and held directions in `state`. Ends only when
// no device could be opened.
void input_reader(Sender<Button> sender, std::shared_ptr<InputState> state, std::size_t record_size,
                  std::string device_folder = INPUT_DEVICE_FOLDER);
