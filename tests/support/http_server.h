#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

// A static-file HTTP server on 127.0.0.1 serving one folder, for end-to-end tests with the
// real curl. Stopped when the object goes. `download_paths` adds the slow, cut and length-less
// answers of tests/support/download_server.py.
class LocalHttpServer {
public:
    explicit LocalHttpServer(const std::string& root, bool download_paths = false);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    std::string url(const std::string& path) const;

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// Runs a built executable of this project (through the emulator when cross-built) with the
// given arguments and environment changes ("NAME=value" sets, "NAME" removes); captures its
// standard output and error.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
    long peak_kb = 0;  // the most memory the program (or its emulator) and its processes held at once
};
// The program is killed `timeout_seconds` after it starts or, where `started_when` is given, after
// its standard error first holds that text (a slow emulator may take a while to get there; a
// minute at most).
ProgramRun run_built_program(const std::string& name, const std::vector<std::string>& args,
                             const std::vector<std::string>& env = {}, int timeout_seconds = 60,
                             const std::string& started_when = "");
