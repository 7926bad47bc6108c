#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The pending download-confirm request. dest_path is always folders[selected] + "/" + file_name.
struct DownloadRequest {
    std::string url;  // without a "dl:" or "download:" marker
    std::string file_name;
    std::string dest_path;
    std::string category;
    std::vector<std::string> folders;  // one or two destination choices
    std::size_t selected = 0;

    bool operator==(const DownloadRequest&) const = default;
};
