#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

// Liberation Sans Bold, compiled into the program as data.
std::span<const std::uint8_t> embedded_font();
