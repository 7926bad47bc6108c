#pragma once
#include <cstdint>
#include <vector>

// Whether every chunk of this PNG file fits in the file. The decoder reserves room for a data
// chunk from its declared length before reading it, so a 100-byte file declaring a 2 GB chunk
// would make it reserve 2 GB; such files must not reach it.
bool png_chunks_fit(const std::vector<std::uint8_t>& bytes);
