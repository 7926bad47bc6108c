#pragma once
#include <string>

#include "base/sanitized_build.h"

// Whether these tests run through an emulator: like a sanitizer, it makes time and address
// space behave unlike a plain native build.
inline bool under_emulator() { return !std::string(NIMBRA_EMULATOR).empty(); }
