#include "support/fake_curl.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir(const std::string& base) {
    // mkdtemp replaces the XXXXXX in place, so the writable buffer of `tmpl` ends up holding the
    // created path.
    std::string tmpl = ((base.empty() ? fs::temp_directory_path() : fs::path(base)) / "nimbra-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& content) const {
    const fs::path p = fs::path(path_) / name;
    // A name may hold subfolders, such as "a/b.txt".
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    // A file that cannot be opened yields an empty string.
    ss << in.rdbuf();
    return ss.str();
}

namespace {
void write_text(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }
}  // namespace

FakeCurl::FakeCurl() {
    std::string tmpl = (fs::temp_directory_path() / "nimbra-curl-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    fs::create_directories(fs::path(dir_) / "routes");
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    setenv("PATH", (std::string(NIMBRA_FAKE_CURL_BIN_DIR) + ":" + old_path_).c_str(), 1);
    setenv("FAKE_CURL_DIR", dir_.c_str(), 1);
}

FakeCurl::~FakeCurl() {
    // PATH goes back to the saved text, which is empty if PATH had been unset.
    setenv("PATH", old_path_.c_str(), 1);
    unsetenv("FAKE_CURL_DIR");
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void FakeCurl::add(const Route& route) {
    const fs::path d = fs::path(dir_) / "routes" / std::to_string(routes_++);
    fs::create_directories(d);
    write_text(d / "url", route.url);
    write_text(d / "body", route.body);
    write_text(d / "exit", std::to_string(route.exit_code));
    if (route.sleep_seconds > 0) write_text(d / "sleep", std::to_string(route.sleep_seconds));
    if (route.stall_seconds > 0) write_text(d / "stall", std::to_string(route.stall_seconds));
    if (route.contains) write_text(d / "contains", "1");
    if (!route.headers.empty()) write_text(d / "headers", route.headers);
    if (!route.redirect_to.empty()) write_text(d / "redirect", route.redirect_to);
}

void FakeCurl::respond(const std::string& url, const std::string& body, int exit_code) {
    add(Route{url, body, exit_code, 0, false, {}});
}

void FakeCurl::respond_containing(const std::string& part, const std::string& body, int exit_code) {
    add(Route{part, body, exit_code, 0, true, {}});
}

void FakeCurl::set_default_exit(int code) {
    write_text(fs::path(dir_) / "default_exit", std::to_string(code));
}

void FakeCurl::make_missing() {
    const fs::path empty = fs::path(dir_) / "empty-bin";
    fs::create_directories(empty);
    // PATH now names only an empty folder, so no curl can be found until the destructor restores
    // the saved PATH.
    setenv("PATH", empty.c_str(), 1);
}

std::vector<std::vector<std::string>> FakeCurl::calls() const {
    std::vector<std::vector<std::string>> out;
    std::ifstream in(fs::path(dir_) / "calls.jsonl");
    std::string line;
    while (std::getline(in, line)) {
        // Each line is one JSON array of argument strings. Blank lines are skipped, and a missing
        // file gives no calls.
        if (!line.empty()) out.push_back(nlohmann::json::parse(line).get<std::vector<std::string>>());
    }
    return out;
}
