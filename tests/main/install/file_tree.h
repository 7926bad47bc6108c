#pragma once
// Snapshots of a folder tree, to compare an app folder with what it must be.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/fake_curl.h"

// Every path under a folder with its kind, permission bits and content.
struct Node {
    char kind;  // 'd' folder, 'f' file, 'l' link
    unsigned mode;
    std::string content;
    bool operator==(const Node&) const = default;
};
using Tree = std::map<std::string, Node>;

inline Tree tree_of(const std::string& folder) {
    namespace fs = std::filesystem;
    Tree tree;
    if (!fs::exists(folder)) return tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat st;
        lstat(entry.path().c_str(), &st);
        const char kind = S_ISLNK(st.st_mode) ? 'l' : S_ISDIR(st.st_mode) ? 'd' : 'f';
        tree[fs::relative(entry.path(), folder).string()] =
            Node{kind, static_cast<unsigned>(st.st_mode & 07777), kind == 'f' ? read_file(entry.path()) : ""};
    }
    return tree;
}
