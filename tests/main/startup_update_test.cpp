// "--check-update" and a downloadable "--url" at start-up, seen in the first frame of the built
// program: each screenshot must be exactly the frame the expected state draws.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <filesystem>
#include <optional>

#include "graphics/canvas_fixture.h"
#include "keyboard/keyboard.h"
#include "main/app_state.h"
#include "main/home_content.h"
#include "support/fake_curl.h"
#include "support/http_server.h"
#include "ui/frame.h"
#include "web_engine/sources/catalogue.h"
#include "web_engine/sources/download_preparation.h"

namespace {

// The first program this build makes; on the RAM back buffer the full build draws at
// 1280 x 720, the fixed builds at 1024 x 768.
const std::string PROGRAM = std::string(NIMBRA_PROGRAMS).substr(0, std::string(NIMBRA_PROGRAMS).find(','));
const std::vector<std::string> SIMULATOR = {"TRIMUI_SIMULATOR=1", "TRIMUI_DEVICE"};
const std::size_t WIDTH = PROGRAM == "nimbra-full" ? 1280 : 1024;
const std::size_t HEIGHT = PROGRAM == "nimbra-full" ? 720 : 768;

std::vector<unsigned char> png_pixels(const std::string& path) {
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data || w != static_cast<int>(WIDTH) || h != static_cast<int>(HEIGHT)) {
        stbi_image_free(data);
        return {};
    }
    std::vector<unsigned char> out(data, data + WIDTH * HEIGHT * 4);
    stbi_image_free(data);
    return out;
}

// The first frame of a fresh state changed by `change`, as RGBA bytes.
template <class Change>
std::vector<unsigned char> expected_frame(Change change) {
    TestScreen screen(WIDTH, HEIGHT, BACKGROUND_COLOR);
    AppState app = make_app_state(build_home_links(), build_default_news());
    change(app);
    render_frame(screen.canvas, app, Keyboard{});
    std::vector<unsigned char> out;
    for (const std::uint32_t p : screen.fb.back) {
        for (int shift : {16, 8, 0, 24}) out.push_back(static_cast<unsigned char>(p >> shift));
    }
    return out;
}

struct Shot {
    ProgramRun run;
    std::vector<unsigned char> pixels;
};

Shot screenshot(const TempDir& dir, std::vector<std::string> args) {
    const std::string path = dir.file("shot.png");
    std::filesystem::remove(path);
    args.insert(args.end(), {"--screenshot", path});
    Shot shot{run_built_program(PROGRAM, args, SIMULATOR), {}};
    EXPECT_EQ(shot.run.status, 0) << shot.run.err;
    shot.pixels = png_pixels(path);
    return shot;
}

TEST(StartupUpdate, CheckUpdateOpensTheUpdateDialogOnTheFirstFrame) {
    TempDir dir;
    FakeCurl curl;
    curl.respond(CATALOGUE_URL, R"({"apps":[{"id":"nimbra","name":"Nimbra","version":"1.3.0","size":"2.4 MB",
        "downloadUrl":"https://cdn.example/nimbra-1.3.0.zip","tagline":"Đọc báo nhanh hơn, tải ROM ổn định hơn"}]})");
    const Shot shot = screenshot(dir, {"--check-update"});
    EXPECT_EQ(curl.calls(), (std::vector<std::vector<std::string>>{
                                {"-sL", "--max-time", "8", "-A", "Nimbra-Handheld-Updater", "--proto", "=https", "--proto-redir", "=https",
           CATALOGUE_URL}}));
    EXPECT_NE(shot.run.err.find("[Updater] Remote version: 1.3.0, Current version: 1.2.0, IsNewer: true\n"),
              std::string::npos)
        << shot.run.err;
    const UpdateInfo info{"nimbra", "Nimbra", "1.3.0", "2.4 MB", "https://cdn.example/nimbra-1.3.0.zip",
                          "Đọc báo nhanh hơn, tải ROM ổn định hơn", true};
    const auto with_dialog = expected_frame([&](AppState& app) { app.update_info = info; });
    ASSERT_FALSE(shot.pixels.empty());
    EXPECT_TRUE(shot.pixels == with_dialog);
    EXPECT_FALSE(shot.pixels == expected_frame([](AppState&) {}));
    // Other notes or another version would have drawn another frame.
    EXPECT_FALSE(with_dialog == expected_frame([&](AppState& app) {
        app.update_info = info;
        app.update_info->notes = "Sửa lỗi nhỏ";
    }));

}

TEST(StartupUpdate, FailedCheckOnlyLogs) {
    TempDir dir;
    FakeCurl curl;  // no route: curl fails as "could not resolve host"
    const Shot failed = screenshot(dir, {"--check-update"});
    EXPECT_NE(failed.run.err.find("[Native] Update check failed: Không thể kết nối đến máy chủ apps.velmora.vn\n"),
              std::string::npos)
        << failed.run.err;
    ASSERT_FALSE(failed.pixels.empty());
    EXPECT_TRUE(failed.pixels == expected_frame([](AppState&) {}));
}

TEST(StartupUpdate, DownloadableStartAddressOpensTheDownloadDialog) {
    TempDir dir;
    FakeCurl curl;  // nothing may be fetched
    const std::string url = "http://host/game.gba";
    const Shot shot = screenshot(dir, {"--downloads", "--url", url});
    EXPECT_TRUE(curl.calls().empty());
    EXPECT_NE(shot.run.err.find("[Native] Intercepted downloadable file URL at startup: " + url + "\n"), std::string::npos)
        << shot.run.err;
    std::optional<DownloadRequest> request;
    prepare_download(request, url);
    EXPECT_EQ(request->category, "Trò chơi (ROM Handheld)");
    ASSERT_FALSE(shot.pixels.empty());
    // The downloads list stays the screen, with the dialog over it.
    EXPECT_TRUE(shot.pixels == expected_frame([&](AppState& app) {
        app.screen = Screen::Downloads;
        app.download_request = request;
    }));
}

}  // namespace
