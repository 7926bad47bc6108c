#pragma once
// What became of the child processes this test started (curl runs, for instance).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// The children of this process that still run; one that has ended but is not yet collected (a
// zombie) does not count.
inline int running_children() {
    int running = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::stringstream text;
        text << in.rdbuf();
        const std::string stat = text.str();
        const std::size_t close = stat.rfind(')');  // the program name may hold anything
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        char state = 0;
        long parent = 0;
        fields >> state >> parent;
        if (parent == getpid() && state != 'Z') ++running;
    }
    return running;
}
