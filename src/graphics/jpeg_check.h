#pragma once
#include <cstdint>
#include <vector>

// Whether every Huffman table the JPEG decoder could read from these bytes declares at most 256
// symbols. The stb_image release we build against trusts the declared counts and writes past its
// table when they add up to more, so such files must not reach it.
bool jpeg_huffman_tables_fit(const std::vector<std::uint8_t>& bytes);
