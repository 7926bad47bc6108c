#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// File and folder helpers of the workers that write to the card.

// The path without its last component: "" for a bare name, "/" for a name in the root.
std::string parent_folder(std::string_view path);

// Creates the folder and every missing ancestor (0777 less the umask). Returns 0, or the errno of
// the step that failed (ENOTDIR when a file stands where a folder should be).
int make_folders(const std::string& path);

bool is_folder(const std::string& path);

// The size of the file at the path, following links; none when its status cannot be read.
std::optional<std::uint64_t> file_size(const std::string& path);
