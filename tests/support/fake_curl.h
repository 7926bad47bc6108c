#pragma once
#include <string>
#include <vector>

// Puts a scripted curl first in PATH for the life of the object. Each test states what URLs
// answer with; every argument list curl was started with is recorded in order.
class FakeCurl {
public:
    struct Route {
        std::string url = {};
        std::string body = {};
        int exit_code = 0;
        double sleep_seconds = 0;
        bool contains = false;          // match any URL containing `url`
        std::string headers = {};       // answer to a header probe (-I); a 200 when empty
        std::string redirect_to = {};   // answers with a redirect to this address instead
        double stall_seconds = 0;       // waits this long after writing the body to its file, as a
                                        // transfer that has stopped moving
    };

    FakeCurl();
    ~FakeCurl();
    FakeCurl(const FakeCurl&) = delete;
    FakeCurl& operator=(const FakeCurl&) = delete;

    void add(const Route& route);
    void respond(const std::string& url, const std::string& body, int exit_code = 0);
    void respond_containing(const std::string& part, const std::string& body, int exit_code = 0);
    // Exit status for URLs without a route (6, "could not resolve host", unless set).
    void set_default_exit(int code);
    // Takes every curl off PATH, so starting it fails.
    void make_missing();

    std::vector<std::vector<std::string>> calls() const;
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
    std::string old_path_;
    int routes_ = 0;
};

// A temporary folder removed with everything in it when the object goes.
class TempDir {
public:
    // Under `base` when given (a RAM folder for tests that sync a lot), else the system's temp folder.
    explicit TempDir(const std::string& base = "");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& content) const;

private:
    std::string path_;
};

std::string read_file(const std::string& path);
