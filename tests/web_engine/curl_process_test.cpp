#include "web_engine/curl_process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/fake_curl.h"
#include "web_engine/curl_fetch.h"
#include "base/work_stop.h"

namespace {

TEST(RunCapture, CollectsStdoutDropsStderrAndGivesStatus) {
    struct Case {
        std::vector<std::string> argv;
        std::string output;
        int status;
    } cases[] = {
        {{"sh", "-c", "printf 'a\\0b'; echo err >&2; exit 3"}, std::string("a\0b", 3), 3},
        {{"sh", "-c", "cat; echo done"}, "done\n", 0},  // stdin is empty, so cat ends at once
        {{"sh", "-c", "kill -9 $$"}, "", -1},
        {{"printf", "%s|", "two words", "$HOME", "a;b"}, "two words|$HOME|a;b|", 0},  // no shell
    };
    for (const auto& c : cases) {
        auto run = run_capture(c.argv);
        ASSERT_TRUE(run) << run.error;
        EXPECT_EQ(run->output, c.output) << c.argv.back();
        EXPECT_EQ(run->status, c.status) << c.argv.back();
    }
}

TEST(RunCapture, LargeOutputIsNotTruncated) {
    auto run = run_capture({"head", "-c", "3000000", "/dev/zero"});
    ASSERT_TRUE(run);
    EXPECT_EQ(run->output.size(), 3000000u);
}

TEST(RunCapture, EndlessOutputStopsAtTheLimit) {
    // A server that never stops sending: the child is stopped once the limit is read.
    const auto start = std::chrono::steady_clock::now();
    auto run = run_capture({"cat", "/dev/zero"});
    ASSERT_TRUE(run);
    EXPECT_EQ(run->output.size(), MAX_CAPTURED_BYTES);
    EXPECT_EQ(MAX_CAPTURED_BYTES, 16u << 20);
    EXPECT_EQ(run->status, -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(RunCapture, ACurlThatWritesOnIntoAClosedPipeIsKilledAtTheLimit) {
    // Unlike "cat", this curl outlives a closed pipe (it ignores SIGPIPE and starts writing
    // again), so only being killed ends it promptly. It gives up by itself after 30 seconds.
    TempDir bin;
    bin.write("curl",
              "#!/bin/sh\ntrap '' PIPE\nend=$(( $(date +%s) + 30 ))\n"
              "while [ \"$(date +%s)\" -lt \"$end\" ]; do cat /dev/zero 2>/dev/null; done\n");
    ASSERT_EQ(chmod(bin.file("curl").c_str(), 0755), 0);
    const char* old_path = std::getenv("PATH");
    const std::string saved = old_path ? old_path : "";
    setenv("PATH", (bin.path() + ":" + saved).c_str(), 1);
    const auto start = std::chrono::steady_clock::now();
    auto run = capture_url({"-sL"}, "http://127.0.0.1:9/endless");
    const auto took = std::chrono::steady_clock::now() - start;
    setenv("PATH", saved.c_str(), 1);
    ASSERT_TRUE(run) << run.error;
    EXPECT_EQ(run->output.size(), MAX_CAPTURED_BYTES);
    EXPECT_EQ(run->status, -1);  // ended by a signal, not by giving up
    EXPECT_LT(took, std::chrono::seconds(10));
}

// Processes whose parent is this test, zombies included: a stopped child must be gone.
std::size_t own_children() {
    std::size_t n = 0;
    const std::string self = " " + std::to_string(getpid()) + " ";
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string stat = read_file(entry.path().string() + "/stat");
        const std::size_t close = stat.rfind(')');
        // After the name come the state and the parent's id.
        if (close != std::string::npos && stat.compare(close + 3, self.size(), self) == 0) ++n;
    }
    return n;
}

// A capture whose work is called off, while its child is silent, while it sends, or before it
// starts, kills and reaps the child at once and keeps nothing of its answer.
TEST(RunCapture, StoppedWorkEndsTheChildAndDropsTheAnswer) {
    const struct {
        const char* name;
        std::vector<std::string> argv;
        int stop_after_ms;
    } cases[] = {
        {"silent", {"sleep", "30"}, 100},
        {"sending", {"sh", "-c", "while :; do echo line; sleep 0.01; done"}, 100},
        {"called off before", {"sh", "-c", "echo answer"}, 0},
    };
    const std::size_t children_before = own_children();  // what other tests may have left running
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StopFlag flag = make_stop_flag();
        if (c.stop_after_ms == 0) flag->store(true);
        std::thread caller_off([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.stop_after_ms));
            flag->store(true);
        });
        const auto start = std::chrono::steady_clock::now();
        Result<CapturedRun> run = Result<CapturedRun>::fail("");
        {
            const StopScope scope(flag);
            run = run_capture(c.argv);
        }
        const auto took = std::chrono::steady_clock::now() - start;
        caller_off.join();
        EXPECT_FALSE(run);
        EXPECT_EQ(run.error, STOPPED_TEXT);
        EXPECT_LT(took, std::chrono::seconds(2));
        EXPECT_EQ(own_children(), children_before);
        EXPECT_FALSE(work_stopped());  // outside its scope the flag says nothing
    }
}

TEST(ProcessRunner, MissingProgramIsAStartFailureWithTheSystemError) {
    const std::vector<std::string> argv = {"nimbra-no-such-program-here", "x"};
    const std::string want = "No such file or directory (os error 2)";
    EXPECT_EQ(run_capture(argv).error, want);
    EXPECT_EQ(run_status(argv).error, want);
    EXPECT_EQ(run_spawn(argv).error, want);
}

TEST(RunStatus, ReturnsExitStatus) {
    EXPECT_EQ(*run_status({"sh", "-c", "exit 7"}), 7);
    EXPECT_EQ(*run_status({"true"}), 0);
}

TEST(RunSpawn, ChildCanBePolledWithoutBlocking) {
    auto child = run_spawn({"sh", "-c", "sleep 0.3; exit 4"});
    ASSERT_TRUE(child);
    EXPECT_EQ(poll_child(*child), std::nullopt);
    std::optional<int> status;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(status = poll_child(*child)) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(status, 4);
}

TEST(CurlCommand, FindsCurlThroughPathAndPassesArgumentsAsGiven) {
    FakeCurl curl;
    curl.respond("https://example.org/x", "<p>hi</p>");
    auto run = run_capture(curl_command({"-sL", "-m", "8", "-A", BROWSER_USER_AGENT, "https://example.org/x"}));
    ASSERT_TRUE(run) << run.error;
    EXPECT_EQ(run->output, "<p>hi</p>");
    ASSERT_EQ(curl.calls().size(), 1u);
    EXPECT_EQ(curl.calls()[0],
              (std::vector<std::string>{"-sL", "-m", "8", "-A", BROWSER_USER_AGENT, "https://example.org/x"}));
    EXPECT_EQ(std::string(BROWSER_USER_AGENT).size(), 111u);
}

TEST(CurlCommand, MissingCurlFailsToStart) {
    FakeCurl curl;
    curl.make_missing();
    EXPECT_FALSE(run_capture(curl_command({"-sL", "https://example.org/"})));
}

TEST(CurlUrlArgument, RefusesOptionsAndEscapesGlobbingBlanksAndControls) {
    struct Case {
        const char* address;
        std::optional<std::string> want;
    } cases[] = {
        {"https://example.org/a?b=1#c", "https://example.org/a?b=1#c"},
        {"-o/tmp/x", std::nullopt},
        {"--config=/etc/passwd", std::nullopt},
        {"-", std::nullopt},
        {"", ""},
        {"http://x/a-b/-c", "http://x/a-b/-c"},
        {"http://x/p[1-2000].html", "http://x/p%5B1-2000%5D.html"},
        {"http://x/{a,b}?q[]=1", "http://x/%7Ba,b%7D?q%5B%5D=1"},
        {"http://[::1]:8080/x[1]", "http://[::1]:8080/x%5B1%5D"},
        {"http://u:p@[fe80::1]/", "http://u:p@[fe80::1]/"},
        {"http://x/[::1]", "http://x/%5B::1%5D"},
        {"example.org/[a]", "example.org/%5Ba%5D"},
        // Brackets in the host place that hold no IPv6 address are a range curl would expand.
        {"http://[a-c]:1/", "http://%5Ba-c%5D:1/"},
        {"http://[a:b]/", "http://%5Ba:b%5D/"},  // one colon: not an IPv6 address
        {"http://[a::b]/", "http://[a::b]/"},
        {"http://[1-2000].example/", "http://%5B1-2000%5D.example/"},
        {"http://u@[::2r@[::2]:80/", "http://u@%5B::2r@%5B::2%5D:80/"},
        {"http://[{1,2}::1]/", "http://%5B%7B1,2%7D::1%5D/"},
        {"{a,b}://[::1]/", "%7Ba,b%7D://[::1]/"},
        {"http://{u,v}@[::1]/", "http://%7Bu,v%7D@[::1]/"},
        // curl refuses blanks and control characters (exit 3); they go as a browser sends them.
        // Bytes past ASCII, '%' and every other character stay as written.
        {"http://x/my photo.jpg", "http://x/my%20photo.jpg"},
        {"http://x/a\tb\nc\rd\x01" "e\x1f\x7f", "http://x/a%09b%0Ac%0Dd%01e%1F%7F"},
        {"http://x/Hà Nội?q=a b&c=%20", "http://x/Hà%20Nội?q=a%20b&c=%20"},
        {" -o", "%20-o"},
        {"http://x/~!$&'()*+,;=:@", "http://x/~!$&'()*+,;=:@"},
    };
    for (const auto& c : cases) EXPECT_EQ(curl_url_argument(c.address), c.want) << c.address;
    EXPECT_EQ(curl_url_argument(std::string_view("http://x/a\0b", 12)), "http://x/a%00b");
}

}  // namespace
