#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "graphics/canvas_fixture.h"
#include "keyboard/keyboard.h"
#include "main/app_state.h"
#include "main/shell/buttons.h"
#include "main/shell/frame_loop.h"
#include "main/shell/shell.h"
#include "main/shell/worker_channels.h"
#include "support/leftovers.h"
#include "ui/frame_fixture.h"

// The frame loop's whole world in one process: a RAM screen, a fresh state with twelve tiles and
// four headlines, the keyboard, the input channel and state, and the worker channels.
struct ShellRig {
    // What ran before the rig: its workers, their curl runs and decoding children are waited for
    // when it goes, so that what follows starts clean.
    RunningNow before = running_now();
    TestScreen screen;
    AppState app;
    Keyboard keyboard;
    std::pair<Sender<Button>, Receiver<Button>> input = make_channel<Button>();
    InputState input_state;
    NewChannels channels = make_worker_channels();
    Shell shell;

    explicit ShellRig(std::size_t width = 1024, std::size_t height = 768)
        : screen(width, height),
          app(make_app_state(test_tiles(), test_news())),
          shell(make_shell(app, screen.canvas, keyboard, input.second, input_state, channels.loop)) {}
    // Calls off the pictures and the page load in progress, as leaving the program does, and
    // waits for every worker started since the rig was made.
    ~ShellRig() {
        shell.picture_work.clear();
        shell.pending.reset();
        EXPECT_EQ(wait_for_all_started_since(before, ending_allowance()), "") << "left running by the shell's workers";
    }
    ShellRig(const ShellRig&) = delete;
    ShellRig& operator=(const ShellRig&) = delete;

    // Queues buttons for the next pass.
    void queue(std::initializer_list<Button> buttons) {
        for (Button b : buttons) input.first.send(b);
    }
    bool pass() { return frame_pass(shell); }
    void press(std::initializer_list<Button> buttons) {
        queue(buttons);
        pass();
    }
    // Runs passes until the pending load ends (or a few seconds pass).
    bool finish_load() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (shell.pending && std::chrono::steady_clock::now() < deadline) {
            pass();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return !shell.pending;
    }
    // Runs passes until `done` holds (or a few seconds pass): lets started workers answer
    // before the test's fake curl goes away.
    template <class Done>
    bool settle(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            pass();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    bool finish_downloads() {
        return settle([this] {
            return std::none_of(app.downloads.begin(), app.downloads.end(),
                                [](const DownloadEntry& e) { return e.state == DOWNLOAD_RUNNING; });
        });
    }
    void hover(HitTarget target) { app.hovered = std::move(target); }
};

// Waits until the fake curl has been started `n` times: a load the test abandons must have
// started its curl before the test changes the environment again.
template <class Curl>
bool wait_for_curl_calls(const Curl& curl, std::size_t n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (curl.calls().size() < n && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return curl.calls().size() >= n;
}

// A page with a title block and `paragraphs` paragraphs of text, long enough to scroll.
inline Page test_page(const std::string& url, int paragraphs = 40) {
    Page page;
    page.title = "Page " + url;
    page.url = url;
    page.site = "example.com";
    page.blocks.push_back(Block{"Page " + url, {}, {}, {}, false, false, BlockKind::Title});
    for (int i = 0; i < paragraphs; ++i) {
        page.blocks.push_back(Block{"Paragraph " + std::to_string(i) + " with some words to wrap across the column.",
                                    {}, {}, {}, false, false, BlockKind::Paragraph});
    }
    return page;
}

// Adds an image block and returns its index.
inline std::size_t add_image(Page& page, const std::string& image_url) {
    page.blocks.push_back(Block{"Picture", {}, {}, image_url, false, false, BlockKind::Image});
    return page.blocks.size() - 1;
}
