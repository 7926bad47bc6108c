// Runs the built programs as a user would and checks what they print and how they end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <stb_image.h>

#include <csignal>
#include <future>
#include <sstream>

#include "support/fake_curl.h"
#include "support/http_server.h"

namespace {

// Every run starts stderr with this text; tests compare it whole when nothing else may be printed
// and as a prefix otherwise.
const std::string BANNER =
    "======================================================\n"
    " \xF0\x9F\x8C\x90 Starting Native NIMBRA (TrimUI Handheld) \n"
    " Quellis \xE2\x80\xA2 Direct Framebuffer \xE2\x80\xA2 Fast Reader Mode \n"
    "======================================================\n";

std::vector<std::string> built_programs() {
    std::vector<std::string> out;
    // NIMBRA_PROGRAMS is a comma-separated list from the build; a list "a,b" gives {"a", "b"}.
    std::stringstream ss(NIMBRA_PROGRAMS);
    std::string name;
    while (std::getline(ss, name, ',')) out.push_back(name);
    return out;
}

bool has_framebuffer_device() {
    struct stat st;
    // Tests that expect the missing-device fallback skip when stat finds /dev/fb0.
    return stat("/dev/fb0", &st) == 0;
}

// Only this name counts as the full build, which falls back to the desktop simulator at 1280x720
// and reads no buttons without /dev/fb0.
bool is_full(const std::string& program) { return program == "nimbra-full"; }

TEST(Startup, VersionAndHelpAnywherePrintVersionAndTouchNoDevice) {
    const std::vector<std::vector<std::string>> arg_lists = {
        {"--version"}, {"-v"}, {"--help"}, {"-h"}, {"--url", "http://x", "--tools", "-h"}, {"--screenshot", "a.png", "--version"}};
    for (const auto& program : built_programs()) {
        for (const auto& args : arg_lists) {
            ProgramRun run = run_built_program(program, args);
            EXPECT_EQ(run.status, 0) << program << " " << args.back();
            EXPECT_EQ(run.out, "NIMBRA Native v1.2.0 for TrimUI (Direct Framebuffer & Virtual Cursor)\n") << program;
            // stderr holds the banner and nothing more, so no framebuffer or input notice is
            // printed.
            EXPECT_EQ(run.err, BANNER) << program << " " << args.back();
        }
    }
}

// Runs that no button can end (no input reader, or no input device) are stopped by the test
// two seconds after they have said what they draw on; several run at once so the wait is paid once.
std::vector<ProgramRun> run_until_stopped(const std::vector<std::pair<std::string, std::vector<std::string>>>& runs) {
    std::vector<std::future<ProgramRun>> started;
    for (const auto& run : runs) {
        // Each run gets its own thread, so the two-second waits overlap rather than add up.
        started.push_back(std::async(std::launch::async, [run] {
            // Every stopped run is also given an unknown option and --font-scale without a value,
            // which must not keep it from starting.
            return run_built_program(run.first, {"--bogus", "--font-scale"}, run.second, 2, "[Framebuffer] Notice: ");
        }));
    }
    std::vector<ProgramRun> out;
    // Results come back in the order of runs, so callers pair them by index.
    for (auto& f : started) out.push_back(f.get());
    return out;
}

// Runs killed by the test report the shell's 128 plus signal number, 137 for SIGKILL.
constexpr int KILLED = 128 + SIGKILL;

TEST(Startup, WithoutDeviceRunsOnTheRamBufferUntilStopped) {
    if (has_framebuffer_device()) GTEST_SKIP() << "this machine has a framebuffer device";
    std::vector<std::pair<std::string, std::vector<std::string>>> runs;
    for (const auto& program : built_programs()) runs.push_back({program, {"TRIMUI_SIMULATOR", "TRIMUI_DEVICE"}});
    const auto results = run_until_stopped(runs);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::string& program = runs[i].first;
        const ProgramRun& run = results[i];
        // Only the test's kill ends these runs; a status of 0 or another code would mean the
        // program quit on its own.
        EXPECT_EQ(run.status, KILLED) << program << "\n" << run.err;
        EXPECT_EQ(run.out, "") << program;
        const std::string notice =
            is_full(program)
                ? "[Framebuffer] Notice: Could not open /dev/fb0 (No such file or directory (os error 2)). "
                  "Initializing Desktop Simulator mode.\n"
                : "[Framebuffer] Notice: Could not open /dev/fb0 (No such file or directory (os error 2)). "
                  "Running headless in RAM.\n";
        EXPECT_EQ(run.err.substr(0, BANNER.size()), BANNER) << program;
        EXPECT_NE(run.err.find(notice), std::string::npos) << run.err;
        // No cleanup message, since a killed program runs no shutdown path.
        EXPECT_EQ(run.err.find("Cleaning up"), std::string::npos) << run.err;
        // Without /dev/fb0 the full build reads no buttons at all; the fixed builds look for
        // devices and find none.
        if (is_full(program)) {
            EXPECT_EQ(run.err.find("[Input]"), std::string::npos) << run.err;
        } else {
            EXPECT_NE(run.err.find("[Input] No /dev/input/event* devices found.\n"), std::string::npos) << run.err;
        }
    }
}

TEST(Startup, FullBuildSimulatorSwitch) {
    std::vector<std::pair<std::string, std::vector<std::string>>> runs;
    for (const auto& program : built_programs()) {
        if (!is_full(program)) continue;
        // Three spellings of true each force the simulator; this test does not skip on a machine
        // with /dev/fb0.
        for (const char* value : {"1", "true", "TRUE"}) runs.push_back({program, {std::string("TRIMUI_SIMULATOR=") + value}});
    }
    for (const ProgramRun& run : run_until_stopped(runs)) {
        EXPECT_EQ(run.status, KILLED);
        EXPECT_NE(run.err.find("[Framebuffer] Notice: Could not open /dev/fb0 (Forced simulator mode). "
                               "Initializing Desktop Simulator mode.\n"),
                  std::string::npos)
            << run.err;
        // The forced simulator, like the missing device, starts no input reader.
        EXPECT_EQ(run.err.find("[Input]"), std::string::npos) << run.err;
    }
}

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
};

std::optional<Picture> load_png(const std::string& path) {
    int w = 0, h = 0, n = 0;
    // Asking stbi for 4 channels returns RGBA whatever the file holds, so the buffer is w*h*4
    // bytes; a missing or unreadable file gives null.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) return std::nullopt;
    // The pixels are copied before stbi_image_free releases its buffer.
    Picture p{w, h, std::vector<unsigned char>(data, data + static_cast<std::size_t>(w) * h * 4)};
    stbi_image_free(data);
    return p;
}

// Runs a screenshot and returns the saved frame; the run must end normally either way.
std::optional<Picture> screenshot(const std::string& program, std::vector<std::string> args, const TempDir& dir,
                                  const std::string& name, const std::vector<std::string>& settings = {}) {
    const std::string path = dir.file(name);
    args.push_back("--screenshot");
    args.push_back(path);
    std::vector<std::string> env = {"TRIMUI_SIMULATOR", "TRIMUI_DEVICE"};  // then the test's own settings
    env.insert(env.end(), settings.begin(), settings.end());
    ProgramRun run = run_built_program(program, args, env);
    // A screenshot run must exit 0 on its own after saving the frame, with no cleanup message.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("[Native] Capturing verification screenshot to: " + path + "\n"), std::string::npos);
    EXPECT_NE(run.err.find("[Native] Screenshot saved successfully: " + path + "\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Cleaning up framebuffer"), std::string::npos);
    return load_png(path);
}

TEST(Startup, ScreenshotOfTheFirstFrameAtTheFallbackSize) {
    if (has_framebuffer_device()) GTEST_SKIP() << "this machine has a framebuffer device";
    TempDir dir;
    for (const auto& program : built_programs()) {
        auto home = screenshot(program, {}, dir, program + ".png");
        ASSERT_TRUE(home) << program;
        // Without a device the full build draws at 1280x720 and the others at 1024x768.
        EXPECT_EQ(home->width, is_full(program) ? 1280 : 1024);
        EXPECT_EQ(home->height, is_full(program) ? 720 : 768);
        // The first pixel's alpha must be 255, so the saved frame is opaque.
        EXPECT_EQ(home->rgba[3], 255);
        if (is_full(program)) {
            // Naming the Brick device switches the full build to 1024x768, and the upper-case .PNG
            // name must still be saved as a readable PNG.
            auto brick = screenshot(program, {}, dir, "brick.PNG", {"TRIMUI_DEVICE=TrimUI Brick"});
            ASSERT_TRUE(brick);
            EXPECT_EQ(brick->width, 1024);
            EXPECT_EQ(brick->height, 768);
        }
    }
}

TEST(Startup, UnwritableScreenshotFormatStillEndsNormally) {
    TempDir dir;
    const std::string path = dir.file("frame.jpg");
    // A .jpg path cannot be written, yet the run still exits 0 after printing the failure.
    ProgramRun run = run_built_program(built_programs().front(), {"--screenshot", path}, {"TRIMUI_SIMULATOR=1"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("[Native] Failed to save screenshot: "), std::string::npos) << run.err;
    // No bytes are read back from the path.
    EXPECT_EQ(read_file(path), "");
}

// Each option leaves its mark on the first frame; "--url" with an ordinary address decides the
// screen even when "--downloads" is given too.
TEST(Startup, OptionActionsShowInTheFirstFrame) {
    TempDir site;
    // A small local article served over HTTP, so --url loads real HTML without the network.
    site.write("article.html",
               "<html><head><title>Chim di cư về đồng bằng - Tin Nhanh</title></head><body><article>"
               "<h1>Chim di cư về đồng bằng</h1><p>Hàng nghìn con chim di cư đã về các vùng đất ngập nước "
               "của đồng bằng trong mùa này, nhiều hơn hẳn những năm trước theo các nhà quan sát.</p>"
               "<p>Người dân địa phương cho biết tiếng chim vang khắp các cánh đồng từ sáng sớm đến chiều "
               "tối, và nhiều du khách đã tìm đến để chụp ảnh.</p></article></body></html>");
    LocalHttpServer server(site.path());
    ASSERT_TRUE(server.running());
    const std::string url = server.url("/article.html");
    const std::string program = built_programs().front();
    TempDir dir;
    const std::vector<std::string> sim = {"TRIMUI_SIMULATOR=1"};

    auto home = screenshot(program, {}, dir, "home.png", sim);
    auto tools = screenshot(program, {"--tools"}, dir, "tools.png", sim);
    auto downloads = screenshot(program, {"--downloads"}, dir, "downloads.png", sim);
    auto cursor = screenshot(program, {"--cursor"}, dir, "cursor.png", sim);
    // With --downloads and --url together the page is drawn, so this frame differs from the
    // downloads one.
    auto page = screenshot(program, {"--downloads", "--url", url}, dir, "page.png", sim);
    // A 1.5 font scale must change the drawn page.
    auto big = screenshot(program, {"--font-scale", "1.5", "--url", url}, dir, "big.png", sim);
    for (const auto* shot : {&home, &tools, &downloads, &cursor, &page, &big}) ASSERT_TRUE(*shot);
    // Every option's frame must differ from the plain home frame.
    for (const auto* shot : {&tools, &downloads, &cursor, &page}) EXPECT_NE((*shot)->rgba, home->rgba);
    EXPECT_NE(page->rgba, downloads->rgba);
    EXPECT_NE(big->rgba, page->rgba);
}

TEST(Startup, UnreachableStartAddressShowsAPageAndEndsNormally) {
    TempDir dir;
    const std::string program = built_programs().front();
    FakeCurl curl;  // answers nothing: every fetch fails as "could not resolve host"
    auto home = screenshot(program, {}, dir, "home.png", {"TRIMUI_SIMULATOR=1"});
    // The start address cannot be fetched; the program must still draw a page for it and exit 0.
    ProgramRun run = run_built_program(
        program, {"--url", "https://unreachable.example/", "--screenshot", dir.file("error.png")},
        {"TRIMUI_SIMULATOR=1"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.err.find("[WebEngine]"), std::string::npos) << run.err;
    // At least one fetch reached the fake curl, so the failure came from curl and not from
    // skipping the load.
    ASSERT_FALSE(curl.calls().empty());
    auto error = load_png(dir.file("error.png"));
    ASSERT_TRUE(error && home);
    // The page shown for the failed load is not the home screen.
    EXPECT_NE(error->rgba, home->rgba);
}

std::string service_answer(const std::string& name) {
    // Canned service answers live under the fixtures directory's services folder.
    return read_file(std::string(NIMBRA_TEST_FIXTURES_DIR) + "/services/" + name);
}

// Every search and feed page opens from its pseudo-URL before the first frame, is drawn, and the
// run ends normally; the fake curl serves each service a small real-shaped answer.
TEST(Startup, SearchEncyclopediaAndFeedPagesDrawTheirFirstFrame) {
    const std::string program = built_programs().front();
    const std::vector<std::string> sim = {"TRIMUI_SIMULATOR=1"};
    TempDir dir;
    FakeCurl curl;
    // Partial addresses go to respond_containing and whole ones to respond.
    curl.respond_containing("suggestqueries.google.com", service_answer("google_suggest_pho.json"));
    curl.respond_containing("news.google.com/rss/search", service_answer("google_news_pho.rss"));
    curl.respond("https://lite.duckduckgo.com/lite/", service_answer("ddg_lite_pho.html"));
    curl.respond_containing("vi.wikipedia.org/w/api.php", service_answer("wikipedia_ha_noi.json"));
    curl.respond_containing("hn.algolia.com", service_answer("hn_front_page.json"));
    curl.respond("https://news.yahoo.com/rss/", service_answer("yahoo_news.rss"));

    const auto home = screenshot(program, {}, dir, "home.png", sim);
    ASSERT_TRUE(home);
    std::vector<std::vector<unsigned char>> frames;
    // Each pseudo-URL is opened before the first frame; every frame must differ from home and from
    // each page before it, so no two services draw the same screen.
    for (const std::string url : {"google:phở", "ddg:phở", "wiki:Hà Nội", "hackernews", "yahoo:"}) {
        const auto frame = screenshot(program, {"--url", url}, dir, "page.png", sim);
        ASSERT_TRUE(frame) << url;
        EXPECT_NE(frame->rgba, home->rgba) << url;
        for (const auto& earlier : frames) EXPECT_NE(frame->rgba, earlier) << url;
        frames.push_back(frame->rgba);
    }
}

// "--fetch-news" puts the fetched headlines on the home screen of the first frame; a fetch that
// brings nothing keeps the built-in ones.
TEST(Startup, FetchNewsReplacesTheHomeHeadlines) {
    const std::string program = built_programs().front();
    const std::vector<std::string> sim = {"TRIMUI_SIMULATOR=1"};
    TempDir dir;
    FakeCurl curl;
    const auto home = screenshot(program, {}, dir, "home.png", sim);
    const auto unchanged = screenshot(program, {"--fetch-news"}, dir, "unchanged.png", sim);
    // Two calls in all after the two runs, while no answer was set.
    EXPECT_EQ(curl.calls().size(), 2u);
    // Only after this answer is set does a --fetch-news run get headlines to show.
    curl.respond("https://vnexpress.net/rss/tin-moi-nhat.rss", service_answer("vnexpress_latest.rss"));
    const auto fetched = screenshot(program, {"--fetch-news"}, dir, "fetched.png", sim);
    ASSERT_TRUE(home && unchanged && fetched);
    // A fetch that brings nothing leaves the frame pixel for pixel as home.
    EXPECT_EQ(unchanged->rgba, home->rgba);
    EXPECT_NE(fetched->rgba, home->rgba);
}

}  // namespace
