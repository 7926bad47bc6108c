#pragma once
#include <cstdint>
#include <cstring>
#include <string>

// The bytes of one kernel input record of `size` bytes (24 or 16); the time stamp is filled with
// junk that readers must skip.
inline std::string input_record_bytes(std::size_t size, std::uint16_t type, std::uint16_t code, std::int32_t value) {
    std::string r(size, '\xA5');
    std::memcpy(r.data() + size - 8, &type, 2);
    std::memcpy(r.data() + size - 6, &code, 2);
    std::memcpy(r.data() + size - 4, &value, 4);
    return r;
}
