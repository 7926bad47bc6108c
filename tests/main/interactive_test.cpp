// The built program driven as a user would: button records written into a stand-in input
// device, pages from a local HTTP server fetched by the real curl, and MENU to end the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/build_kind.h"
#include "support/fake_curl.h"
#include "support/process_status.h"
#include "support/http_server.h"
#include "support/input_record_bytes.h"
#include "support/occurrences.h"
#include "support/picture_shapes.h"
#include "support/process_tree.h"
#include "pictures/picture_decode.h"
#include "long_article_site.h"
#include "main/workers/image_fetch_worker.h"
#include "web_engine/text_bounds.h"

extern char** environ;

namespace {

constexpr std::uint16_t EV_KEY_TYPE = 1;
constexpr std::uint16_t KEY_A = 305, KEY_B = 304, KEY_X = 308, KEY_SELECT = 314, KEY_MENU = 316, KEY_R2 = 313,
                        KEY_UP = 103, KEY_DOWN = 108, KEY_LEFT = 105, KEY_RIGHT = 106, KEY_START = 315;
// Page-load threads the program lets run at once.
constexpr std::size_t PAGE_LOAD_THREADS = 4;


// How long a page from the local server takes to arrive and be drawn, with room for slow builds.
std::chrono::milliseconds page_arrival() {
    const bool slow = SANITIZED_BUILD || under_emulator();
    return std::chrono::milliseconds(slow ? 2000 : 600);
}

bool can_make_namespaces() { return std::system("unshare -rm true >/dev/null 2>&1") == 0; }

// The program that always reads buttons, of those this build makes, and its record size.
struct Reader {
    std::string program;
    std::size_t record_size;
};
Reader button_reading_program() {
    const std::string programs = NIMBRA_PROGRAMS;
    if (programs.find("nimbra-fixed") != std::string::npos) return {"nimbra-fixed", 24};
    return {"nimbra-armhf", 16};
}

// A listing of stories on the home page of a news site, and one story, shaped like the real ones.
std::string listing_page() {
    std::string html = "<!DOCTYPE html><html lang=\"vi\"><head><meta charset=\"utf-8\"><title>VnExpress - Báo tiếng Việt"
                       "</title></head><body><header><nav><a href=\"/\">Trang chủ</a></nav></header><section class=\"list-news\">";
    for (int i = 1; i <= 12; ++i) {
        const std::string n = std::to_string(i);
        html += "<article class=\"item-news\"><h3 class=\"title-news\"><a href=\"/story-" + n +
                ".html\" title=\"t\">Tin số " + n + ": Hà Nội mở thêm tuyến xe buýt điện nối các khu đô thị phía Tây</a>"
                "</h3><p class=\"description\"><a href=\"/story-" + n + ".html\">Sở Giao thông cho biết tuyến mới "
                "chạy từ sáng mai, mỗi chuyến cách nhau mười lăm phút.</a></p></article>";
    }
    return html + "</section></body></html>";
}

std::string story_page() {
    std::string html = "<!DOCTYPE html><html lang=\"vi\"><head><meta charset=\"utf-8\"><title>Hà Nội mở thêm tuyến xe "
                       "buýt điện - VnExpress</title></head><body><article class=\"fck_detail\"><h1 class=\"title-detail\">"
                       "Hà Nội mở thêm tuyến xe buýt điện</h1>";
    for (int i = 0; i < 14; ++i) {
        html += "<p class=\"Normal\">Đoạn " + std::to_string(i) + ": tuyến xe buýt điện mới nối trung tâm với các khu đô "
                "thị phía Tây, giúp người dân đi lại thuận tiện hơn trong giờ cao điểm buổi sáng và buổi chiều.</p>";
    }
    return html + "</article></body></html>";
}

// A curl in front of the real one that sends every https address to the local server, which
// stands in for the sites (https://vnexpress.net/x becomes http://127.0.0.1:port/site/vnexpress.net/x).
void write_network_stand_in(const TempDir& dir, int port) {
    dir.write("bin/curl", "#!/bin/sh\nn=$#\nfor a do\n  case \"$a\" in\n    https://*) a=\"http://127.0.0.1:" +
                              std::to_string(port) + "/site/${a#https://}\" ;;\n  esac\n  set -- \"$@\" \"$a\"\ndone\n"
                              "shift $n\nexec /usr/bin/curl \"$@\"\n");
    chmod(dir.file("bin/curl").c_str(), 0755);
}

struct Started {
    pid_t pid = -1;
    std::string err_path;
};

// Starts `program` with `args` in its own mount namespace where /dev holds the usual character
// devices and input/event0, a FIFO the test writes into; the program keeps its own paths.
Started start_in_namespace(const TempDir& dir, const std::string& program, const std::string& path_env,
                           const std::vector<std::string>& args = {}) {
    const std::string script =
        "d=$1; shift; for n in null zero random urandom; do mount --bind /dev/$n \"$d/$n\" || exit 97; done; "
        "mount --rbind \"$d\" /dev || exit 98; exec \"$@\"";
    std::vector<std::string> argv = {"unshare", "-rm", "sh", "-c", script, "sh", dir.file("dev")};
    const std::string emulator = NIMBRA_EMULATOR;
    if (!emulator.empty()) argv.push_back(emulator);
    argv.push_back(std::string(NIMBRA_BINARY_DIR) + "/" + program);
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::string(*e).rfind("PATH=", 0) != 0) env.emplace_back(*e);
    }
    env.push_back("PATH=" + path_env);
    std::vector<char*> a, e;
    for (auto& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    for (auto& s : env) e.push_back(s.data());
    e.push_back(nullptr);
    Started run{-1, dir.file("err")};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, dir.file("out").c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, run.err_path.c_str(), O_WRONLY | O_CREAT, 0600);
    if (posix_spawnp(&run.pid, "unshare", &actions, nullptr, a.data(), e.data()) != 0) run.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// Waits for the program to end; kills it after `seconds`. Returns the exit status (or 128+signal).
int wait_for_exit(pid_t pid, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Waits until the log holds `text` (after `from`); returns where it ends, or npos on time-out.
std::size_t wait_for_log(const std::string& path, const std::string& text, std::size_t from = 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string log = read_file(path);
        const std::size_t at = log.find(text, from);
        if (at != std::string::npos) return at + text.size();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::string::npos;
}

struct Device {
    int fd;
    std::size_t record_size;
    // A press and its release, then time for the frame loop to take it.
    void press(std::uint16_t code, int settle_ms = 60) const {
        const std::string both = input_record_bytes(record_size, EV_KEY_TYPE, code, 1) +
                                 input_record_bytes(record_size, EV_KEY_TYPE, code, 0);
        EXPECT_EQ(write(fd, both.data(), both.size()), static_cast<ssize_t>(both.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
    }
    void press_times(std::uint16_t code, int n) const {
        for (int i = 0; i < n; ++i) press(code, 40);
    }
};

// Opens the keyboard from a screen and types "pho" with the D-pad.
void type_pho(const Device& device) {
    device.press(KEY_X);
    device.press_times(KEY_RIGHT, 9);  // "p"
    device.press(KEY_A);
    device.press(KEY_DOWN);
    device.press_times(KEY_LEFT, 4);  // "h"
    device.press(KEY_A);
    device.press(KEY_UP);
    device.press_times(KEY_RIGHT, 3);  // "o"
    device.press(KEY_A);
}

// The listing and its twelve stories, where the VnExpress tile's address leads.
void write_vnexpress_site(const TempDir& site) {
    site.write("site/vnexpress.net/index.html", listing_page());
    for (int i = 1; i <= 12; ++i) site.write("site/vnexpress.net/story-" + std::to_string(i) + ".html", story_page());
}

// The stand-in /dev of a namespaced run, with input/event0 a FIFO; returns the test's end of it.
int prepare_devices(const TempDir& dir) {
    for (const char* n : {"null", "zero", "random", "urandom"}) dir.write(std::string("dev/") + n, "");
    dir.write("dev/input/.keep", "");
    if (mkfifo(dir.file("dev/input/event0").c_str(), 0600) != 0) return -1;
    return open(dir.file("dev/input/event0").c_str(), O_RDWR | O_CLOEXEC);
}

// User and system CPU seconds used so far by a process and all its threads.
double cpu_seconds(pid_t pid) {
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::vector<std::string> fields;
    std::size_t at = close + 2;
    while (at < stat.size()) {
        const std::size_t end = stat.find(' ', at);
        fields.push_back(stat.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (std::stod(fields[11]) + std::stod(fields[12])) / ticks;
}

// With nothing to do the program should cost next to nothing: measured over a quiet stretch of
// a run (NIMBRA_IDLE_SECONDS, 2 by default).
TEST(Interactive, IdleRunUsesAlmostNoProcessor) {
    if (!can_make_namespaces()) GTEST_SKIP() << "no user and mount namespaces here";
    if (under_emulator()) GTEST_SKIP() << "the emulator's own work is not the program's";
    const char* configured = getenv("NIMBRA_IDLE_SECONDS");
    const double seconds = configured ? std::atof(configured) : 2.0;
    TempDir dir;
    dir.write("bin/curl", "#!/bin/sh\nexit 6\n");  // no network: the headline fetch fails at once
    chmod(dir.file("bin/curl").c_str(), 0755);
    const int fd = prepare_devices(dir);
    ASSERT_GE(fd, 0);
    const Reader reader = button_reading_program();
    const Device device{fd, reader.record_size};
    const Started run = start_in_namespace(dir, reader.program, dir.file("bin") + ":" + getenv("PATH"));
    ASSERT_GT(run.pid, 0);
    ASSERT_NE(wait_for_log(run.err_path, "[Input] Opened input device"), std::string::npos) << read_file(run.err_path);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // start-up and the headline fetch are over
    const double before = cpu_seconds(run.pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double used = cpu_seconds(run.pid) - before;
    device.press(KEY_MENU, 0);
    EXPECT_EQ(wait_for_exit(run.pid, 10), 0) << read_file(run.err_path);
    close(fd);
    std::printf("idle: %.3f s of processor in %.1f s (%.2f%% of one core)\n", used, seconds, used / seconds * 100);
    // The goal is under 1% over 10 s. A short run is read in 10 ms clock ticks on a shared
    // machine, so it is held only to what tells polling apart from a busy loop.
    EXPECT_LT(used / seconds, seconds >= 10 ? 0.01 : 0.10);
}

TEST(Interactive, HomeTileScrollLinkBackSearchAndMenu) {
    if (!can_make_namespaces()) GTEST_SKIP() << "no user and mount namespaces here";
    TempDir site;
    write_vnexpress_site(site);
    LocalHttpServer server(site.path());
    ASSERT_TRUE(server.running());

    TempDir dir;
    write_network_stand_in(dir, server.port());
    const int fd = prepare_devices(dir);
    ASSERT_GE(fd, 0);
    const Reader reader = button_reading_program();
    const Device device{fd, reader.record_size};

    const Started run = start_in_namespace(dir, reader.program, dir.file("bin") + ":" + getenv("PATH"));
    ASSERT_GT(run.pid, 0);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_NE(wait_for_log(run.err_path, "[Input] Opened input device: /dev/input/event0\n"), std::string::npos)
        << read_file(run.err_path);

    // Home, D-pad mode: the third tile is VnExpress.
    device.press(KEY_SELECT);
    device.press_times(KEY_RIGHT, 2);
    device.press(KEY_A);
    std::size_t at = wait_for_log(run.err_path, "[WebEngine] Fetching: https://vnexpress.net\n");
    ASSERT_NE(at, std::string::npos) << read_file(run.err_path);
    std::this_thread::sleep_for(page_arrival());

    // Scroll, then open the first link on the screen.
    device.press(KEY_R2);
    device.press(KEY_A);
    at = wait_for_log(run.err_path, "[WebEngine] Fetching: https://vnexpress.net/story-", at);
    ASSERT_NE(at, std::string::npos) << read_file(run.err_path);
    std::this_thread::sleep_for(page_arrival());

    // Back shows the listing again from the cache; X opens the keyboard: type "pho" and SEARCH.
    device.press(KEY_B);
    type_pho(device);
    device.press_times(KEY_DOWN, 3);  // SEARCH
    device.press(KEY_A);
    at = wait_for_log(run.err_path, "[WebEngine] Fetching: google:pho\n", at);
    ASSERT_NE(at, std::string::npos) << read_file(run.err_path);

    device.press(KEY_MENU, 0);
    const int status = wait_for_exit(run.pid, 15);
    close(fd);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string err = read_file(run.err_path);
    EXPECT_EQ(status, 0) << err;
    EXPECT_LT(seconds, 15.0);
    EXPECT_NE(err.find("[Native] MENU pressed. Exiting cleanly to MainUI.\n[Native] Cleaning up framebuffer and exiting.\n"),
              std::string::npos)
        << err;
    // The listing was fetched once: Back restored it from the page cache.
    std::size_t listing_fetches = 0;
    for (std::size_t p = err.find("Fetching: https://vnexpress.net\n"); p != std::string::npos;
         p = err.find("Fetching: https://vnexpress.net\n", p + 1)) {
        ++listing_fetches;
    }
    EXPECT_EQ(listing_fetches, 1u) << err;
}

// A local site behind a curl stand-in that logs every address asked for and answers some of them
// slowly (the whole answer waits `slow_seconds`, or it comes in pieces over a second and a half)
// or not at all (as when the network is down).
struct NetworkConditions {
    std::string slow_pattern;  // a shell case pattern of https addresses; empty: none
    double slow_seconds = 0;
    std::string failing_pattern;
    std::string trickling_pattern = {};  // answered in ten pieces (tests/support/download_server.py)
};

void write_conditioned_network(const TempDir& dir, int port, const NetworkConditions& net) {
    std::string script = "#!/bin/sh\nn=$#\nfor a do\n  case \"$a\" in\n    https://*)\n      echo \"$a\" >> " +
                         dir.file("requests.log") + "\n";
    if (!net.failing_pattern.empty()) script += "      case \"$a\" in " + net.failing_pattern + ") exit 7 ;; esac\n";
    if (!net.slow_pattern.empty()) {
        script += "      case \"$a\" in " + net.slow_pattern + ") sleep " + std::to_string(net.slow_seconds) + " ;; esac\n";
    }
    const std::string local = "http://127.0.0.1:" + std::to_string(port);
    if (!net.trickling_pattern.empty()) {
        script += "      case \"$a\" in " + net.trickling_pattern + ") a=\"" + local + "/slow/site/${a#https://}\" ;;\n"
                  "        *) a=\"" + local + "/site/${a#https://}\" ;; esac ;;\n  esac\n";
    } else {
        script += "      a=\"" + local + "/site/${a#https://}\" ;;\n  esac\n";
    }
    script += "  set -- \"$@\" \"$a\"\ndone\nshift $n\nexec /usr/bin/curl \"$@\"\n";
    dir.write("bin/curl", script);
    chmod(dir.file("bin/curl").c_str(), 0755);
}

// Threads of a running process.
std::size_t thread_count(pid_t pid) {
    const std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
    const std::size_t at = status.find("Threads:");
    return at == std::string::npos ? 0 : std::stoul(status.substr(at + 8));
}

// The program started with `args` in its namespace over the VnExpress stand-in site and whatever
// `add_pages` puts beside it, its input device open.
struct InteractiveRun {
    TempDir site;
    std::unique_ptr<LocalHttpServer> server;
    TempDir dir;
    int fd = -1;
    Device device{-1, 24};
    Started run;

    explicit InteractiveRun(const NetworkConditions& net, const std::vector<std::string>& args = {},
                            const std::function<void(const TempDir&)>& add_pages = {}) {
        write_vnexpress_site(site);
        if (add_pages) add_pages(site);
        server = std::make_unique<LocalHttpServer>(site.path(), !net.trickling_pattern.empty());
        if (!server->running()) return;
        write_conditioned_network(dir, server->port(), net);
        fd = prepare_devices(dir);
        if (fd < 0) return;
        const Reader reader = button_reading_program();
        device = Device{fd, reader.record_size};
        run = start_in_namespace(dir, reader.program, dir.file("bin") + ":" + getenv("PATH"), args);
    }
    ~InteractiveRun() {
        if (run.pid > 0 && waitpid(run.pid, nullptr, WNOHANG) == 0) {
            kill(run.pid, SIGKILL);
            waitpid(run.pid, nullptr, 0);
        }
        if (fd >= 0) close(fd);
    }
    bool ready() const {
        return run.pid > 0 && wait_for_log(run.err_path, "[Input] Opened input device: /dev/input/event0\n") != std::string::npos;
    }
    std::string err() const { return read_file(run.err_path); }
    std::size_t requests(const std::string& address) const {
        return occurrences(read_file(dir.file("requests.log")), address + "\n");
    }
    void write_records(const std::string& bytes) const {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
    }
    std::string key(std::uint16_t code, std::int32_t value) const {
        return input_record_bytes(device.record_size, EV_KEY_TYPE, code, value);
    }
    // D-pad mode, then the VnExpress tile (the third) selected.
    void select_vnexpress_tile() const {
        device.press(KEY_SELECT);
        device.press_times(KEY_RIGHT, 2);
    }
    int menu_and_exit(double seconds) const {
        device.press(KEY_MENU, 0);
        return wait_for_exit(run.pid, seconds);
    }
};

// A held on a tile for five seconds (a press, then auto-repeat) while its page takes two: one
// request for it, and the page appears (the repeats that follow open its first story, once).
TEST(Interactive, HeldAOnATileLoadsItOnce) {
    if (!can_make_namespaces()) GTEST_SKIP() << "no user and mount namespaces here";
    InteractiveRun app(NetworkConditions{"https://vnexpress.net", 2.0, ""});
    ASSERT_TRUE(app.ready()) << app.err();
    app.select_vnexpress_tile();
    app.write_records(app.key(KEY_A, 1));
    for (int i = 0; i < 150; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
        app.write_records(app.key(KEY_A, 2));
    }
    app.write_records(app.key(KEY_A, 0));
    std::this_thread::sleep_for(page_arrival());
    EXPECT_EQ(app.menu_and_exit(10), 0) << app.err();
    EXPECT_EQ(app.requests("https://vnexpress.net"), 1u) << app.err();
    EXPECT_EQ(app.requests("https://vnexpress.net/story-1.html"), 1u) << app.err();
}

// A thousand presses queued at once over slow tiles: never more load threads than the bound
// (and those ending), and MENU behind them ends the program within a second.
TEST(Interactive, ThousandQueuedPressesThenMenuEndAtOnce) {
    if (!can_make_namespaces()) GTEST_SKIP() << "no user and mount namespaces here";
    InteractiveRun app(NetworkConditions{"*", 3.0, ""});
    ASSERT_TRUE(app.ready()) << app.err();
    // The threads that run anyway: the main one, the input reader, the headline fetch (now in its
    // slow curl) and whatever the build's runtime adds.
    ASSERT_NE(wait_for_log(app.dir.file("requests.log"), "https://"), std::string::npos);
    app.device.press(KEY_SELECT);
    const std::size_t fixed_threads = thread_count(app.run.pid);
    std::atomic<bool> sampling{true};
    std::atomic<std::size_t> most_threads{0};
    std::thread sampler([&] {
        while (sampling) {
            most_threads = std::max(most_threads.load(), thread_count(app.run.pid));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // A on one tile after another: every press asks for another slow address.
    std::string flood;
    const std::uint16_t moves[] = {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_DOWN, KEY_LEFT, KEY_LEFT, KEY_LEFT, KEY_DOWN};
    for (int i = 0; i < 1000; ++i) {
        const std::uint16_t code = i % 2 ? moves[(i / 2) % 8] : KEY_A;
        flood += app.key(code, 1) + app.key(code, 0);
    }
    app.write_records(flood);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto menu = std::chrono::steady_clock::now();
    const int status = app.menu_and_exit(10);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - menu).count();
    sampling = false;
    sampler.join();
    EXPECT_EQ(status, 0) << app.err();
    EXPECT_LT(seconds, SANITIZED_BUILD || under_emulator() ? 3.0 : 1.0);
    EXPECT_LE(fixed_threads, 4u);
    // A replaced load gives its place back as soon as its curl is stopped; its thread then still
    // has to free its stack and end, long enough for the next load to start beside it (longer
    // under the sanitizers). Threads piling up would show as hundreds.
    const std::size_t ending = (SANITIZED_BUILD || under_emulator() ? 2 : 1) * PAGE_LOAD_THREADS;
    EXPECT_LE(most_threads.load(), fixed_threads + PAGE_LOAD_THREADS + ending);
    // The load asked for last is read; those it replaced may have been called off before they began.
    EXPECT_GE(occurrences(app.err(), "[WebEngine] Fetching: "), 1u) << app.err();
    std::printf("MENU to exit: %.0f ms; threads: %zu before the presses, at most %zu\n", seconds * 1000,
                fixed_threads, most_threads.load());
}

// An address whose load failed is asked for again when opened again.
TEST(Interactive, FailedAddressIsRequestedAgain) {
    if (!can_make_namespaces()) GTEST_SKIP() << "no user and mount namespaces here";
    InteractiveRun app(NetworkConditions{"", 0, "https://vnexpress.net"});
    ASSERT_TRUE(app.ready()) << app.err();
    app.select_vnexpress_tile();
    app.device.press(KEY_A);
    std::this_thread::sleep_for(page_arrival());
    app.device.press(KEY_B);  // back home from the error page
    app.device.press(KEY_A);
    std::this_thread::sleep_for(page_arrival());
    EXPECT_EQ(app.menu_and_exit(10), 0) << app.err();
    EXPECT_EQ(app.requests("https://vnexpress.net"), 2u) << app.err();
}

// START on the keyboard searches for what was typed; B while the search loads cancels it and
// leaves the text as typed, so START asks for the same search again.
TEST(Interactive, KeyboardStartSearchesAndBCancels) {
    if (!can_make_namespaces()) GTEST_SKIP() << "no user and mount namespaces here";
    InteractiveRun app(NetworkConditions{"*google*", 3.0, ""});
    ASSERT_TRUE(app.ready()) << app.err();
    type_pho(app.device);
    app.device.press(KEY_START);
    ASSERT_NE(wait_for_log(app.run.err_path, "[WebEngine] Fetching: google:pho\n"), std::string::npos) << app.err();
    app.device.press(KEY_B);
    app.device.press(KEY_START);
    EXPECT_EQ(app.menu_and_exit(10), 0) << app.err();
    EXPECT_EQ(occurrences(app.err(), "[WebEngine] Fetching: google:pho\n"), 2u) << app.err();
    EXPECT_EQ(occurrences(app.err(), "Fetching: google:ph\n"), 0u) << app.err();
}

// Google's news feed for a search, shaped like the real one, its items leading to the stories.
std::string google_news_feed() {
    std::string rss = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><rss version=\"2.0\" "
                      "xmlns:media=\"http://search.yahoo.com/mrss/\"><channel><generator>NFE/5.0</generator>"
                      "<title>\"pho\" - Google Tin tức</title><language>vi</language>";
    for (int i = 1; i <= 12; ++i) {
        const std::string n = std::to_string(i);
        rss += "<item><title>Phở Hà Nội số " + n + " - VnExpress</title><link>https://vnexpress.net/story-" + n +
               ".html</link><guid isPermaLink=\"false\">CBMi" + n + "</guid><pubDate>Mon, 07 Dec 2026 0" +
               std::to_string(i % 10) + ":00:00 GMT</pubDate><description>&lt;a href=\"https://vnexpress.net/story-" + n +
               ".html\"&gt;Phở&lt;/a&gt;</description><source url=\"https://vnexpress.net\">VnExpress</source></item>";
    }
    return rss + "</channel></rss>";
}

// Back from a story opened on a scrolled search page shows that page again from the cache, where
// the user left it: the search is not made again.
TEST(Interactive, BackToASearchPageDoesNotSearchAgain) {
    if (!can_make_namespaces()) GTEST_SKIP() << "no user and mount namespaces here";
    InteractiveRun app(NetworkConditions{});
    app.site.write("site/news.google.com/rss/search", google_news_feed());
    ASSERT_TRUE(app.ready()) << app.err();
    type_pho(app.device);
    app.device.press(KEY_START);
    // The web results are the search's last request; the page follows.
    ASSERT_NE(wait_for_log(app.dir.file("requests.log"), "https://lite.duckduckgo.com/"), std::string::npos) << app.err();
    std::this_thread::sleep_for(page_arrival());
    app.device.press(KEY_SELECT);  // D-pad mode: A opens the selected link
    app.device.press(KEY_R2);
    app.device.press(KEY_A);
    ASSERT_NE(wait_for_log(app.run.err_path, "[WebEngine] Fetching: https://vnexpress.net/story-"), std::string::npos)
        << app.err();
    std::this_thread::sleep_for(page_arrival());
    app.device.press(KEY_B);
    // Back at the same scroll, the selected link is the story just read, now cached: A opens it
    // without a request. At the top of the page it would be another story.
    app.device.press(KEY_A);
    std::this_thread::sleep_for(page_arrival());
    EXPECT_EQ(app.menu_and_exit(10), 0) << app.err();
    EXPECT_EQ(occurrences(app.err(), "[WebEngine] Fetching: google:pho\n"), 1u) << app.err();
    EXPECT_EQ(occurrences(app.err(), "[WebEngine] Fetching: https://vnexpress.net/story-"), 1u) << app.err();
}

// Nanoseconds each thread of a running process has spent on a processor or waiting for one: the
// time it wanted a processor, however little of one a loaded machine gave it.
std::map<std::string, double> processor_demand(pid_t pid) {
    std::map<std::string, double> threads;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (std::filesystem::directory_iterator task(tasks, error), end; !error && task != end; task.increment(error)) {
        std::ifstream in(task->path() / "schedstat");
        double running = 0, waiting = 0;
        if (in >> running >> waiting) threads[task->path().filename().string()] = running + waiting;
    }
    return threads;
}

// Seconds the threads in `now` wanted a processor since `before`.
double demanded_between(const std::map<std::string, double>& before, const std::map<std::string, double>& now) {
    double nanoseconds = 0;
    for (const auto& [thread, total] : now) {
        const auto earlier = before.find(thread);
        nanoseconds += total - (earlier == before.end() ? 0 : earlier->second);
    }
    return nanoseconds / 1e9;
}

// Waits until no page load runs and the program stands still for a moment, wanting no processor
// (its processor time alone would pass for quiet a program that a loaded machine keeps waiting):
// what was asked for has arrived and been drawn. False after 20 s.
bool wait_until_settled(pid_t pid, std::size_t idle_threads) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto last = processor_demand(pid);
    int quiet = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        auto now = processor_demand(pid);
        quiet = demanded_between(last, now) < 0.015 && thread_count(pid) <= idle_threads ? quiet + 1 : 0;
        // Quiet over several frames: a page its worker has just handed over is taken, drawn
        // and its links recorded within one frame, so a press lands on the new page.
        if (quiet >= 3) return true;
        last = std::move(now);
    }
    return false;
}

// The threads a process keeps when idle: the fewest seen over `window`, long enough for the
// start-up headline fetch to end even on a loaded machine. A count taken while that worker still
// runs would let a page load pass for idle, and a press land on the page before the one expected.
std::size_t fewest_threads(pid_t pid, std::chrono::milliseconds window) {
    const auto deadline = std::chrono::steady_clock::now() + window;
    std::size_t fewest = thread_count(pid);
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        fewest = std::min(fewest, thread_count(pid));
    }
    return fewest;
}

constexpr int SERIES_PARTS = 40;

std::string series_part(int n) { return "https://tintuc.vn/phong-su-mekong-" + std::to_string(n) + ".html"; }
std::string series_comments(int n) { return "https://tintuc.vn/binh-luan/" + std::to_string(n) + ".html"; }

void write_series(const TempDir& site, const ArticleShape& shape) {
    for (int n = 1; n <= SERIES_PARTS; ++n) {
        site.write("site/tintuc.vn/phong-su-mekong-" + std::to_string(n) + ".html",
                   long_article_page(n, shape, series_part(n + 1), series_comments(n)));
    }
    site.write("site/tintuc.vn/binh-luan/1.html", story_page());
}

// Reading a series of forty 5 MB articles, each opened from the link under the previous one's
// headline, then Back to the first: the program stays within 128 MB, the parts read longest ago
// have left the page cache and are asked for again (those read last come back without a
// request), and the first part is shown again with its own links. A news report of a few
// hundred paragraphs costs the cache about 2 MB; a long read of very long paragraphs, about 12.
TEST(Interactive, FortyLongPagesAndBackStayWithinMemory) {
    if (!can_make_namespaces()) GTEST_SKIP() << "no user and mount namespaces here";
    if (SANITIZED_BUILD || under_emulator()) {
        GTEST_SKIP() << "memory and speed of forty 5 MB pages are measured on the plain host build";
    }
    const struct {
        const char* name;
        ArticleShape shape;
    } series[] = {
        {"news report", {5u << 20, 5u << 19, 2000}},
        {"long read", {5u << 20, (5u << 20) / 20 * 19, 12000}},
    };
    for (const auto& [name, shape] : series) {
        SCOPED_TRACE(name);
        InteractiveRun app(NetworkConditions{}, {"--url", series_part(1)},
                           [&shape = shape](const TempDir& site) { write_series(site, shape); });
        ProcessTreeWatch memory(app.run.pid);
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(app.ready()) << app.err();
        const std::size_t idle_threads = fewest_threads(app.run.pid, std::chrono::milliseconds(1500));
        app.device.press(KEY_SELECT);  // D-pad mode: A opens the first link on the screen, "next part"
        for (int n = 1; n < SERIES_PARTS; ++n) {
            ASSERT_TRUE(wait_until_settled(app.run.pid, idle_threads)) << "part " << n;
            app.device.press(KEY_A, 0);
            ASSERT_NE(wait_for_log(app.dir.file("requests.log"), series_part(n + 1) + "\n"), std::string::npos)
                << "part " << n + 1 << "\n" << app.err();
        }
        for (int n = SERIES_PARTS; n > 1; --n) {
            ASSERT_TRUE(wait_until_settled(app.run.pid, idle_threads)) << "back from part " << n;
            app.device.press(KEY_B, 0);
        }
        ASSERT_TRUE(wait_until_settled(app.run.pid, idle_threads));
        // The first part's second link, its comments: only its own page holds that link.
        app.device.press(KEY_RIGHT);
        app.device.press(KEY_A);
        EXPECT_NE(wait_for_log(app.dir.file("requests.log"), series_comments(1) + "\n"), std::string::npos) << app.err();
        ASSERT_TRUE(wait_until_settled(app.run.pid, idle_threads));
        EXPECT_EQ(app.menu_and_exit(10), 0) << app.err();
        memory.stop();
        const long peak_kb = memory.peak_kb();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

        // Back asks again only for what left the cache: the parts read longest ago, so the parts
        // asked for twice are the first ones.
        std::string refetched;
        bool earlier_asked_again = true;
        for (int n = 1; n <= SERIES_PARTS; ++n) {
            const std::size_t asked = app.requests(series_part(n));
            EXPECT_LE(asked, 2u) << "part " << n;
            if (asked == 2) {
                EXPECT_TRUE(earlier_asked_again) << "part " << n;
                refetched += " " + std::to_string(n);
            } else {
                earlier_asked_again = false;
            }
        }
        EXPECT_EQ(app.requests(series_part(1)), 2u);
        EXPECT_EQ(app.requests(series_part(SERIES_PARTS - 1)), 1u);
        EXPECT_EQ(app.requests(series_part(SERIES_PARTS)), 1u);
        EXPECT_EQ(app.requests(series_comments(1)), 1u);
        EXPECT_GT(peak_kb, 0);
        EXPECT_LE(peak_kb, 128 * 1024);
        std::printf("forty 5 MB pages (%s) and back: peak %ld KB (program %ld), asked again for parts%s, %.1f s\n",
                    name, peak_kb, memory.peak_kb_of(app.run.pid), refetched.c_str(), seconds);
    }
}

// A story whose lead picture is `picture_name`, served from `host` (the stand-in site).
std::string story_with_picture(const std::string& picture_name) {
    return "<!DOCTYPE html><html lang=\"vi\"><head><meta charset=\"utf-8\"><title>Ảnh thử - Tin tức</title>"
           "<meta property=\"og:image\" content=\"/" + picture_name + "\"></head><body><article class=\"fck_detail\">"
           "<h1 class=\"title-detail\">Ảnh thử</h1><p class=\"Normal\">Tuyến xe buýt điện mới nối trung tâm với các khu "
           "đô thị phía Tây, giúp người dân đi lại thuận tiện hơn.</p></article></body></html>";
}

// One picture shape at an address of its own, on a story that shows it.
struct PictureShape {
    const char* name;
    const char* file;  // the address's name: its extension says nothing of the content
    std::string bytes;
    std::string log;  // what the picture logs, once per press on it; empty: shown
};

struct PictureRun {
    std::string host;
    std::string picture_url;
    std::string cached;
    InteractiveRun app;
    PictureRun(const PictureShape& shape, int n, const NetworkConditions& net = {})
        : host("pictures-" + std::to_string(getpid()) + "-" + std::to_string(n) + "-" +
               std::to_string(std::chrono::system_clock::now().time_since_epoch().count()) + ".example"),
          picture_url("https://" + host + "/" + shape.file),
          cached(image_cache_path(picture_url)),
          app(net, {"--cursor", "--url", "https://" + host + "/story.html"}, [&](const TempDir& site) {
              site.write("site/" + host + "/story.html", story_with_picture(shape.file));
              site.write("site/" + host + "/" + shape.file, shape.bytes);
          }) {}
    ~PictureRun() { std::remove(cached.c_str()); }
    // Presses A on the picture's placeholder; where the log stood before, or npos when the
    // picture was not fetched.
    std::size_t fetch() const {
        const std::size_t from = app.err().size();
        app.device.press(KEY_A, 0);
        return wait_for_log(app.run.err_path, "[WebEngine] Downloading image: " + picture_url, from) == std::string::npos
                   ? std::string::npos
                   : from;
    }
    // Seconds from now until SELECT is taken (its log line is written), pressed twice so the
    // cursor comes back.
    double select_seconds() const {
        const std::size_t from = app.err().size();
        const auto pressed = std::chrono::steady_clock::now();
        app.device.press(KEY_SELECT, 0);
        if (wait_for_log(app.run.err_path, "[Native] Cursor toggled: false\n", from) == std::string::npos) return 99;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
        app.device.press(KEY_SELECT, 0);
        wait_for_log(app.run.err_path, "[Native] Cursor toggled: true\n", from);
        return seconds;
    }
};

// The program's processes that decode pictures: its decoders' host and their children.
std::size_t decoder_processes(pid_t program) {
    const std::vector<ProcessEntry> tree = process_tree(program, "curl");
    return static_cast<std::size_t>(std::count_if(tree.begin(), tree.end(),
                                                  [](const ProcessEntry& p) { return p.name == "nimbra-decoder"; }));
}

// Waits until no picture decodes (the host alone is left); false after `seconds`.
bool decoding_settles(pid_t program, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (decoder_processes(program) <= 1) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Each picture shape a hostile page can send, pressed as a user would: the story opens with the
// cursor on its picture's placeholder, A fetches the picture, a button is pressed while it
// decodes, and MENU ends the run once it is shown or refused. A damaged picture keeps its row and
// A fetches it again. The memory of all the program's processes together, the wait for each
// button and for MENU, the processes left behind and the log are checked.
TEST(Interactive, PicturesOfEveryShapeStayWithinMemoryAndTime) {
    if (!can_make_namespaces()) GTEST_SKIP() << "no user and mount namespaces here";
    if (SANITIZED_BUILD || under_emulator()) GTEST_SKIP() << "memory and time are measured on the plain host build";
    using namespace picture_shapes;
    // Its second scan has no coded data at all: the decoder finds no Huffman code there.
    std::string damaged = jpeg_with_scans(64, 64, 2);
    damaged.erase(damaged.rfind("\xFF\xDA") + 10, 1);
    const std::string too_much = "Image '{}' rejected: " + decode_memory_text(DECODE_CHILD_MEMORY);
    const PictureShape shapes[] = {
        {"1x1 unpacking to 1 GiB", "bomb.png", zero_png(PngHeader{1, 1, 8, 6, false}, 1ull << 30),
         "Failed to decode image '{}': image data unpacks past the 5 bytes its header declares"},
        {"1x1 bomb of 2.45 MB", "bomb.png", png_bomb_of_size(2'450'000),
         "Failed to decode image '{}': image data unpacks past the 5 bytes its header declares"},
        {"2048 x 2048, scans in 10 kB", "scans.jpg", jpeg_with_scans(2048, 2048, scans_for_size(10'000)),
         "Image '{}' rejected: 894 scans"},
        {"2048 x 2048, scans in 200 kB", "scans.jpg", jpeg_with_scans(2048, 2048, scans_for_size(200'000)),
         "Image '{}' rejected: 18167 scans"},
        {"16-bit interlaced 2048 x 2048", "deep.png", zero_png(PngHeader{2048, 2048, 16, 6, true}),
         "Image '{}' rejected: decoding needs 112 MiB"},
        {"WebP naming 65,536 coding groups", "groups.webp", webp_with_coding_groups(256), too_much},
        {"WebP naming 16,384 coding groups", "groups.jpg", webp_with_coding_groups(128), too_much},
        {"dense-coded colour JPEG", "dense.jpg", dense_coded_jpeg(2048, 2048, 3), ""},
        {"dense-coded grey JPEG", "dense.png", dense_coded_jpeg(2048, 2048, 1, 45), ""},
        {"PNG at a .jpg address", "photo.jpg", zero_png(PngHeader{2048, 2048, 8, 6, false}), ""},
        {"JPEG at a .png address", "photo.png", jpeg_with_scans(2048, 2048, 10), ""},
        {"the costliest JPEG shown", "slow.jpg", jpeg_with_scans(2048, 2048, 43, true, 3), ""},
        {"damaged JPEG", "cut.jpg", damaged + std::string(100, '\0'), "Failed to decode image '{}': bad huffman code"},
    };
    int n = 0;
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        PictureRun run(shape, n++);
        ASSERT_TRUE(run.app.ready()) << run.app.err();
        std::this_thread::sleep_for(page_arrival());
        ProcessTreeWatch watch(run.app.run.pid);
        const bool damaged = std::string(shape.name) == "damaged JPEG";
        double slowest_button = 0;
        double slowest_picture = 0;
        for (int press = 0; press < (damaged ? 2 : 1); ++press) {
            const auto fetched = std::chrono::steady_clock::now();
            ASSERT_NE(run.fetch(), std::string::npos) << run.app.err();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            slowest_button = std::max(slowest_button, run.select_seconds());
            EXPECT_TRUE(decoding_settles(run.app.run.pid, 10.0));
            slowest_picture = std::max(slowest_picture, std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                                                       fetched).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the result reaches the frame loop
        }
        const auto menu = std::chrono::steady_clock::now();
        EXPECT_EQ(run.app.menu_and_exit(10), 0) << run.app.err();
        const double exit_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - menu).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        watch.stop();
        const std::string err = run.app.err();
        EXPECT_LE(watch.peak_kb(), 128 * 1024);
        EXPECT_LT(slowest_button, 0.5);
        EXPECT_LT(slowest_picture, 10.0);
        EXPECT_LT(exit_seconds, 1.0);
        for (const pid_t pid : watch.seen()) EXPECT_TRUE(process_ended(pid)) << pid;
        // Logged once per press, never once per frame.
        const std::size_t presses = damaged ? 2 : 1;
        if (shape.log.empty()) {
            EXPECT_EQ(occurrences(err, "[Canvas]"), 0u) << err;
        } else {
            std::string line = shape.log;
            line.replace(line.find("{}"), 2, run.cached);
            EXPECT_EQ(occurrences(err, "[Canvas] " + line), presses) << err;
            EXPECT_EQ(occurrences(err, "[Canvas]"), presses) << err;
        }
        long program_kb = 0, host_kb = 0, decoder_kb = 0;
        for (const auto& [process, peak] : watch.peaks()) {
            long& role = process.pid == run.app.run.pid ? program_kb
                         : process.parent == run.app.run.pid ? host_kb
                                                             : decoder_kb;
            role = std::max(role, peak);
        }
        std::printf("%s: at most %ld KB together (program %ld, host %ld, decoder %ld), button %.3f s, shown or "
                    "refused %.2f s, MENU to exit %.2f s\n",
                    shape.name, watch.peak_kb(), program_kb, host_kb, decoder_kb, slowest_button, slowest_picture,
                    exit_seconds);
    }
}

// MENU while a picture decodes ends the program at once, and its decoding processes with it.
TEST(Interactive, MenuWhileAPictureDecodesLeavesNothingBehind) {
    if (!can_make_namespaces()) GTEST_SKIP() << "no user and mount namespaces here";
    PictureRun run(PictureShape{"dense", "dense.jpg", picture_shapes::dense_coded_jpeg(2048, 2048, 3), ""}, 100);
    ASSERT_TRUE(run.app.ready()) << run.app.err();
    std::this_thread::sleep_for(page_arrival());
    ProcessTreeWatch watch(run.app.run.pid);
    ASSERT_NE(run.fetch(), std::string::npos) << run.app.err();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (decoder_processes(run.app.run.pid) < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(decoder_processes(run.app.run.pid), 2u) << "no picture decoding";
    const auto menu = std::chrono::steady_clock::now();
    EXPECT_EQ(run.app.menu_and_exit(10), 0) << run.app.err();
    const double exit_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - menu).count();
    const std::set<pid_t> seen = watch.seen();
    watch.stop();
    const auto all_ended = [&seen] {
        return std::all_of(seen.begin(), seen.end(), [](pid_t pid) { return process_ended(pid); });
    };
    while (!all_ended() && std::chrono::steady_clock::now() - menu < std::chrono::seconds(1)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(all_ended());
    EXPECT_LT(exit_seconds, under_emulator() || SANITIZED_BUILD ? 3.0 : 1.0);
    std::printf("MENU while a picture decodes: exit in %.2f s, %zu processes seen, all ended\n", exit_seconds,
                seen.size());
}

// Every process seen in the program's tree (curl included) while it runs.
class SeenProcesses {
public:
    explicit SeenProcesses(pid_t root) : thread_([this, root] {
        while (!done_) {
            for (const ProcessEntry& p : process_tree(root, "")) {
                std::lock_guard lock(mutex_);
                seen_.insert(p.pid);
                if (p.name == "curl") curl_seen_ = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }) {}
    ~SeenProcesses() { stop(); }
    void stop() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // Whether every process seen has ended within `seconds`.
    bool all_ended_within(double seconds) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            std::lock_guard lock(mutex_);
            if (std::all_of(seen_.begin(), seen_.end(), [](pid_t pid) { return process_ended(pid); })) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    bool curl_seen() const { return curl_seen_; }

private:
    mutable std::mutex mutex_;
    std::set<pid_t> seen_;
    std::atomic<bool> curl_seen_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// The files under /tmp of a picture's cache file: the file itself, and any being written for it.
std::vector<std::string> picture_files(const std::string& cached) {
    std::vector<std::string> found;
    const std::string name = std::filesystem::path(cached).filename().string();
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(cached).parent_path())) {
        if (entry.path().filename().string().starts_with(name)) found.push_back(entry.path().string());
    }
    return found;
}

// A picture whose answer takes seconds, pressed, then MENU or SIGTERM: the program ends at once,
// its curl with it, and nothing of the unfinished picture is left in /tmp.
TEST(Interactive, LeavingWhileAPictureArrivesLeavesNothingBehind) {
    if (!can_make_namespaces()) GTEST_SKIP() << "no user and mount namespaces here";
    const std::string picture = picture_shapes::jpeg_with_scans(640, 480, 2) + std::string(400'000, '\0');
    const struct {
        const char* name;
        int signal;  // 0: MENU
        int status;
    } ways[] = {{"MENU", 0, 0}, {"SIGTERM", SIGTERM, 128 + SIGTERM}, {"SIGINT", SIGINT, 128 + SIGINT}};
    int n = 200;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        NetworkConditions net;
        net.trickling_pattern = "*.jpg";
        PictureRun run(PictureShape{"trickling", "photo.jpg", picture, ""}, n++, net);
        ASSERT_TRUE(run.app.ready()) << run.app.err();
        std::this_thread::sleep_for(page_arrival());
        SeenProcesses seen(run.app.run.pid);
        ASSERT_NE(run.fetch(), std::string::npos) << run.app.err();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // part of it has come
        EXPECT_FALSE(picture_files(run.cached).empty());
        const auto left = std::chrono::steady_clock::now();
        if (way.signal == 0) {
            run.app.device.press(KEY_MENU, 0);
        } else {
            kill(run.app.run.pid, way.signal);
        }
        EXPECT_EQ(wait_for_exit(run.app.run.pid, 10), way.status) << run.app.err();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - left).count();
        seen.stop();
        EXPECT_TRUE(seen.curl_seen());
        EXPECT_TRUE(seen.all_ended_within(1.0));
        EXPECT_EQ(picture_files(run.cached), std::vector<std::string>{}) << run.app.err();
        EXPECT_LT(seconds, under_emulator() || SANITIZED_BUILD ? 3.0 : 1.0);
        std::printf("%s while a picture arrives: ended in %.2f s, nothing left\n", way.name, seconds);
    }
}

// The decoding child of the program's host, when one runs.
std::optional<pid_t> decoding_child(pid_t program) {
    for (const ProcessEntry& p : process_tree(program, "curl")) {
        if (p.name == "nimbra-decoder" && p.parent != program) return p.pid;
    }
    return std::nullopt;
}

// A picture decoding, then B to the home screen: its decoding child ends at once and none starts
// while the home screen shows. The child ran confined.
TEST(Interactive, HomeWhileAPictureDecodesStopsIt) {
    if (!can_make_namespaces()) GTEST_SKIP() << "no user and mount namespaces here";
    PictureRun run(PictureShape{"dense", "dense.jpg", picture_shapes::dense_coded_jpeg(2048, 2048, 3), ""}, 300);
    ASSERT_TRUE(run.app.ready()) << run.app.err();
    std::this_thread::sleep_for(page_arrival());
    ASSERT_NE(run.fetch(), std::string::npos) << run.app.err();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::optional<pid_t> child;
    std::map<std::string, std::string> confined;
    while (std::chrono::steady_clock::now() < deadline) {
        child = decoding_child(run.app.run.pid);
        if (child) confined = status_fields(*child, {"Seccomp", "NoNewPrivs"});
        // An emulator keeps system-call filters for itself: the child decodes unconfined there.
        if (confined["Seccomp"] == "2" || (child && under_emulator())) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(child) << "no picture decoding";
    const auto home = std::chrono::steady_clock::now();
    run.app.device.press(KEY_B, 0);
    while (decoding_child(run.app.run.pid) && std::chrono::steady_clock::now() - home < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double stopped = std::chrono::duration<double>(std::chrono::steady_clock::now() - home).count();
    bool started_on_home = false;
    while (std::chrono::steady_clock::now() - home < std::chrono::seconds(2)) {
        started_on_home = started_on_home || decoding_child(run.app.run.pid).has_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(run.app.menu_and_exit(10), 0) << run.app.err();
    EXPECT_LT(stopped, under_emulator() || SANITIZED_BUILD ? 2.0 : 0.5);
    EXPECT_FALSE(started_on_home);
    if (!under_emulator()) {
        EXPECT_EQ(confined["Seccomp"], "2");
        EXPECT_EQ(confined["NoNewPrivs"], "1");
    }
    std::printf("B to the home screen while a picture decodes: its decoder ended in %.3f s\n", stopped);
}

// The decoders' host killed while a story shows, then its picture pressed: the picture is shown,
// decoded by a host started afresh from the program's file, small and holding nothing of the
// program's.
TEST(Interactive, AHostKilledIsStartedAgainSmallAndBare) {
    if (!can_make_namespaces()) GTEST_SKIP() << "no user and mount namespaces here";
    // A fraction of a second to decode here, seconds under a sanitizer: long enough to be seen.
    PictureRun run(PictureShape{"photo", "photo.jpg", picture_shapes::jpeg_with_scans(2048, 2048, 10), ""}, 400);
    ASSERT_TRUE(run.app.ready()) << run.app.err();
    std::this_thread::sleep_for(page_arrival());
    pid_t first_host = -1;
    for (const ProcessEntry& p : process_tree(run.app.run.pid, "curl")) {
        if (p.name == "nimbra-decoder" && p.parent == run.app.run.pid) first_host = p.pid;
    }
    ASSERT_GT(first_host, 0);
    const auto first = status_fields(first_host, {"VmRSS", "VmSize"});
    kill(first_host, SIGKILL);
    ASSERT_NE(run.fetch(), std::string::npos) << run.app.err();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::optional<pid_t> child;
    while (!(child = decoding_child(run.app.run.pid)) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(child) << run.app.err();
    pid_t host = -1;
    for (const ProcessEntry& p : process_tree(run.app.run.pid, "curl")) {
        if (p.pid == *child) host = p.parent;
    }
    const auto again = status_fields(host, {"VmRSS", "VmSize"});
    const std::string host_maps = read_file("/proc/" + std::to_string(host) + "/maps");
    const std::string command = read_file("/proc/" + std::to_string(host) + "/cmdline");
    EXPECT_TRUE(decoding_settles(run.app.run.pid, SANITIZED_BUILD || under_emulator() ? 60.0 : 15.0));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(run.app.menu_and_exit(10), 0) << run.app.err();
    // Shown: neither refused nor failed.
    EXPECT_EQ(occurrences(run.app.err(), "[Canvas] Image"), 0u) << run.app.err();
    EXPECT_EQ(occurrences(run.app.err(), "[Canvas] Failed"), 0u) << run.app.err();
    EXPECT_NE(host, first_host);
    EXPECT_EQ(host_maps.find("/dev/fb0"), std::string::npos);
    if (!under_emulator()) {
        EXPECT_NE(command.find("--nimbra-decoder-host"), std::string::npos);  // a fresh start, not a copy
        if (!SANITIZED_BUILD) {
            EXPECT_LT(std::stol(again.at("VmRSS")), 8 * 1024) << again.at("VmRSS");
            EXPECT_LT(std::stol(again.at("VmSize")), 64 * 1024) << again.at("VmSize");
        }
    }
    std::printf("host at start: %s resident, %s address space; started again: %s resident, %s address space\n",
                first.at("VmRSS").c_str(), first.at("VmSize").c_str(), again.at("VmRSS").c_str(),
                again.at("VmSize").c_str());
}

}  // namespace

namespace {

// Pages of 16 MB in the shapes that cost the most to read. Each starts with the same links to
// all of them, then a link to a page of its own ("seen-N"), so that from any of them the same
// buttons open the same page, and the last link tells which page is shown.
constexpr std::size_t BIG_PAGE_BYTES = 16u << 20;
constexpr int BIG_PAGES = 9;

std::string big_address(int n) { return "https://tintuc.vn/big-" + std::to_string(n) + ".html"; }
std::string seen_address(int n) { return "https://tintuc.vn/seen-" + std::to_string(n) + ".html"; }

std::string big_links() {
    std::string links;
    for (int n = 1; n <= BIG_PAGES; ++n) {
        links += "<div><a href=\"/big-" + std::to_string(n) + ".html\">Bài lớn số " + std::to_string(n) + "</a></div>";
    }
    return links;
}

std::string big_page(int n) {
    const std::string paragraph = "<p>Bài báo số " + std::to_string(n) + ", đoạn văn đủ dài để được đọc như một đoạn văn thật.</p>";
    const std::string links = big_links() + "<div><a href=\"/seen-" + std::to_string(n) + ".html\">Đọc tiếp bài số " +
                              std::to_string(n) + "</a></div>";
    const std::size_t rest = BIG_PAGE_BYTES - 4096;
    // Mostly the shape that costs the most to keep; the page cache fills with those.
    switch (n == 4 || n == 8 ? 1 : n == 2 || n == 5 ? 2 : 0) {
        case 0: {  // one paragraph of 16 MB of words
            std::string words;
            words.reserve(rest);
            while (words.size() + 5 < rest) words += "chữ ";
            return "<html><body><article>" + links + paragraph + "<p>" + words + "</p></article></body></html>";
        }
        case 1:  // a 16 MB title
            return "<html><head><title>" + std::string(rest, 'T') + "</title></head><body><article>" + links +
                   paragraph + paragraph + paragraph + "</article></body></html>";
        default:  // a 16 MB number in the page's JSON
            return "<html><head><script type=\"application/ld+json\">{\"@type\":\"NewsArticle\",\"wordCount\":" +
                   std::string(rest, '7') + "}</script></head><body><article>" + links + paragraph + paragraph +
                   paragraph + "</article></body></html>";
    }
}

void write_big_pages(const TempDir& site) {
    for (int n = 1; n <= BIG_PAGES; ++n) {
        site.write("site/tintuc.vn/big-" + std::to_string(n) + ".html", big_page(n));
        site.write("site/tintuc.vn/seen-" + std::to_string(n) + ".html", story_page());
    }
    site.write("site/tintuc.vn/index.html",
               "<html><head><title>Tin lớn</title></head><body><article><h1>Tin lớn</h1>" + big_links() +
                   "</article></body></html>");
}

// Opens the `link`th link (from 0) of whatever page is shown, in D-pad mode; waits `gap_ms`.
void open_link(const Device& device, int link, int gap_ms) {
    for (int i = 0; i < BIG_PAGES; ++i) device.press(KEY_LEFT, 2);
    for (int i = 0; i < link; ++i) device.press(KEY_RIGHT, 2);
    device.press(KEY_A, gap_ms);
}

// Presses over links to 16 MB pages: first each page in turn, which fills the page cache with
// big pages, then a burst, a new page asked for before the last has come (while it downloads,
// while it is read, just after it is shown, or from the cache): the program stays within
// 128 MB and shows the page asked for last, which its own link proves.
TEST(Interactive, BurstsOverLinksToHugePagesStayWithinMemory) {
    if (!can_make_namespaces()) GTEST_SKIP() << "no user and mount namespaces here";
    if (SANITIZED_BUILD || under_emulator()) GTEST_SKIP() << "memory of 16 MB pages is measured on the plain host build";
    InteractiveRun app(NetworkConditions{}, {"--url", "https://tintuc.vn/index.html"}, write_big_pages);
    ProcessTreeWatch memory(app.run.pid);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(app.ready()) << app.err();
    const std::size_t idle_threads = fewest_threads(app.run.pid, std::chrono::milliseconds(1500));
    app.device.press(KEY_SELECT);  // D-pad mode: A opens the selected link
    const struct {
        int page;
        int gap_ms;  // replaces the load while curl runs, while the page is read, after it is shown
    } presses[] = {// each page comes and goes into the cache, the big ones filling it
                   {1, 800}, {2, 800}, {3, 800}, {4, 800}, {5, 800}, {6, 800}, {7, 800}, {8, 800}, {9, 800},
                   // then a burst
                   {3, 20}, {1, 60}, {5, 20}, {7, 250}, {2, 20}, {9, 600}, {4, 20}, {8, 40}, {6, 150}, {2, 20},
                   {3, 0}};
    for (const auto& press : presses) open_link(app.device, press.page - 1, press.gap_ms);
    const int last = std::end(presses)[-1].page;
    ASSERT_TRUE(wait_until_settled(app.run.pid, idle_threads));
    open_link(app.device, BIG_PAGES, 0);
    EXPECT_NE(wait_for_log(app.dir.file("requests.log"), seen_address(last) + "\n"), std::string::npos) << app.err();
    for (int n = 1; n <= BIG_PAGES; ++n) {
        if (n != last) {
            EXPECT_EQ(app.requests(seen_address(n)), 0u) << n;
        }
    }
    EXPECT_EQ(app.menu_and_exit(10), 0) << app.err();
    memory.stop();
    const long peak_kb = memory.peak_kb();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GT(peak_kb, 0);
    EXPECT_LE(peak_kb, 128 * 1024);
    std::size_t asked = 0;
    for (int n = 1; n <= BIG_PAGES; ++n) asked += app.requests(big_address(n));
    std::printf("%zu presses over links to 16 MB pages: peak %ld KB (program %ld), %zu answers asked for, %.1f s\n",
                std::size(presses), peak_kb, memory.peak_kb_of(app.run.pid), asked, seconds);
}

// Links whose addresses are 15 MB, one of them to a ".zip" file: each stays a link, pressing it
// shows the error page of an address too long to fetch, with the address cut short, without a
// fetch and without a download dialog, and the program stays within 128 MB.
TEST(Interactive, LinksWithHugeAddressesShowTheirErrorPage) {
    if (!can_make_namespaces()) GTEST_SKIP() << "no user and mount namespaces here";
    if (SANITIZED_BUILD || under_emulator()) GTEST_SKIP() << "memory of 16 MB pages is measured on the plain host build";
    const std::string path(15u << 20, 'a');
    for (const std::string ending : {"", ".zip"}) {
        SCOPED_TRACE(ending);
        InteractiveRun app(NetworkConditions{}, {"--url", "https://tintuc.vn/links.html"}, [&](const TempDir& site) {
            site.write("site/tintuc.vn/links.html", "<html><body><article><p>Một bài báo có một liên kết rất dài.</p>"
                                                    "<div><a href=\"/" + path + ending +
                                                        "\">Liên kết dài</a></div></article></body></html>");
        });
        ProcessTreeWatch memory(app.run.pid);
        ASSERT_TRUE(app.ready()) << app.err();
        const std::size_t idle_threads = fewest_threads(app.run.pid, std::chrono::milliseconds(1500));
        app.device.press(KEY_SELECT);  // D-pad mode
        open_link(app.device, 0, 0);
        const std::string shown = ("https://tintuc.vn/" + path).substr(0, SHOWN_ADDRESS_BYTES) + "...";
        EXPECT_NE(wait_for_log(app.run.err_path, "[WebEngine] Address too long to fetch: " + shown + "\n"),
                  std::string::npos);
        ASSERT_TRUE(wait_until_settled(app.run.pid, idle_threads));
        EXPECT_EQ(app.err().find("[WebEngine] Fetching: https://tintuc.vn/aaa"), std::string::npos);
        EXPECT_EQ(app.menu_and_exit(10), 0);
        memory.stop();
        const long peak_kb = memory.peak_kb();
        EXPECT_EQ(app.err().find("Intercepted downloadable"), std::string::npos);
        EXPECT_GT(peak_kb, 0);
        EXPECT_LE(peak_kb, 128 * 1024);
        std::printf("a link with a 15 MB address%s pressed: peak %ld KB (program %ld)\n", ending.c_str(), peak_kb,
                    memory.peak_kb_of(app.run.pid));
    }
}

}  // namespace
