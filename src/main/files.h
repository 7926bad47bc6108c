#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// File and folder helpers of the workers that write to the card.

// A name inside a folder: the folder, "/" and the name (an empty name gives the folder and "/").
std::string folder_join(std::string_view folder, std::string_view name);

// The path without its last component: "" for a bare name, "/" for a name in the root.
std::string parent_folder(std::string_view path);

// Creates the folder and every missing ancestor (0777 less the umask). Returns 0, or the errno of
// the step that failed (ENOTDIR when a file stands where a folder should be).
int make_folders(const std::string& path);

bool is_folder(const std::string& path);

// Writes all of the bytes, going on after short writes and interruptions. Returns 0 or an errno.
int write_all(int fd, std::string_view bytes);

// Writes the folder's entries to the card (fsync of the folder). Returns 0 or an errno.
int sync_folder(const std::string& path);

// The size of the file at the path, following links; none when its status cannot be read.
std::optional<std::uint64_t> file_size(const std::string& path);

// Removes a folder and everything in it, links not followed; missing paths are fine.
void remove_tree(const std::string& path);

// The names in a folder, "." and ".." left out, sorted; none when it cannot be listed.
std::optional<std::vector<std::string>> folder_entries(const std::string& path);
