#pragma once
// Snapshots of a folder tree, to compare an app folder with what it must be.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// Writes a snapshot back; false when the card refuses any of it.
inline bool write_tree(const std::string& folder, const Tree& tree) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::create_directories(folder, ec) && ec) return false;
    for (const auto& [path, node] : tree) {
        const fs::path at = fs::path(folder) / path;
        if (node.kind == 'd') {
            if (!fs::create_directory(at, ec) && ec) return false;
            continue;
        }
        std::ofstream out(at, std::ios::binary);
        out << node.content;
        out.close();
        if (!out || chmod(at.c_str(), node.mode) != 0) return false;
    }
    return true;
}

// What the launch script in the folder prints, as the console would start it.
inline std::string launch_output(const std::string& app, const std::string& out) {
    const int status = std::system(("sh " + app + "/launch.sh >" + out + " 2>/dev/null").c_str());
    return status == 0 ? read_file(out) : "launch failed";
}

