#pragma once
#include <cstddef>

enum class BuildVariant { Full, Fixed };

// Chosen by each executable's entry point: which variant this program is and how large the
// kernel's input_event records are on its target.
struct BuildConfig {
    BuildVariant variant = BuildVariant::Full;
    std::size_t input_record_size = 24;
};
