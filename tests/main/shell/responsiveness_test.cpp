// The time from a button record written to the device until the next frame is on the screen,
// with the real input reader on a FIFO and the frame loop paced as in the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <numeric>

#include "main/input/input_devices.h"
#include "main/shell/shell_fixture.h"
#include "support/fake_curl.h"
#include "support/input_record_bytes.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(Responsiveness, ButtonToFlushLatencyAndIdleFrames) {
    TempDir dir;
    // The FIFO stands in for the input device; opening it read-write keeps open from blocking
    // while no reader has it, and leaves a writer open between presses.
    ASSERT_EQ(mkfifo(dir.file("event0").c_str(), 0600), 0);
    const int device = open(dir.file("event0").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(device, 0);
    ShellRig rig;
    std::atomic<bool> stop{false};
    Sender<Button> reader_sender = rig.input.first;
    rig.input.first.reset();
    // The reader's messages go to stderr; they are captured here and dropped after both threads
    // end, so they stay out of the test output.
    testing::internal::CaptureStderr();
    std::thread reader([&, sender = std::move(reader_sender)] {
        // The reader gets the same 24 that input_record_bytes gets below, and runs until stop is
        // set.
        run_input_reader(sender, rig.input_state, 24, dir.path(), stop);
    });

    std::mutex mutex;
    std::vector<Clock::time_point> flushes;
    std::vector<double> frame_ms;
    std::thread loop([&] {
        std::uint64_t drawn = 0;
        for (;;) {
            const auto start = Clock::now();
            // A false pass ends the loop; the MENU press near the end is what lets loop.join
            // return.
            if (!frame_pass(rig.shell)) break;
            // Only passes that drew a frame are recorded, so the idle passes between presses add
            // no flush.
            if (rig.shell.frames_drawn != drawn) {
                drawn = rig.shell.frames_drawn;
                std::lock_guard lock(mutex);
                flushes.push_back(Clock::now());
                frame_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            }
            // Paces the loop as the program does, so a written button can wait up to this long
            // before the next pass sees it.
            sleep_monotonic_ms(16);
        }
    });
    auto flush_count = [&] {
        std::lock_guard lock(mutex);
        return flushes.size();
    };

    // About eighteen 16 ms passes fit in 300 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(flush_count(), 1u);  // idle: only the first frame

    auto press = [&](std::uint16_t code) {
        // Each press writes a record with value 1 and then one with value 0 for the same code.
        const std::string r = input_record_bytes(24, 1, code, 1) + input_record_bytes(24, 1, code, 0);
        ASSERT_EQ(write(device, r.data(), r.size()), static_cast<ssize_t>(r.size()));
    };
    std::vector<double> latency_ms;
    for (int i = 0; i < 20; ++i) {
        // The waits run 20, 27, 34, 24, ... ms (20 plus i*7 mod 17, so 20 to 36), moving each
        // write to a different point of the reader's and the loop's cycles.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + (i * 7) % 17));  // all phases of both sleeps
        const std::size_t before = flush_count();
        const auto written = Clock::now();
        press(314);  // SELECT
        const auto deadline = written + std::chrono::seconds(2);
        while (flush_count() == before && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::microseconds(200));
        std::lock_guard lock(mutex);
        ASSERT_GT(flushes.size(), before);
        // flushes[before] is the first flush after the write, so the latency covers the reader's
        // wait, the channel and one drawn pass.
        latency_ms.push_back(std::chrono::duration<double, std::milli>(flushes[before] - written).count());
    }
    press(316);  // MENU
    loop.join();
    stop = true;
    reader.join();
    close(device);
    testing::internal::GetCapturedStderr();

    const double mean = std::accumulate(latency_ms.begin(), latency_ms.end(), 0.0) / static_cast<double>(latency_ms.size());
    const double worst = *std::max_element(latency_ms.begin(), latency_ms.end());
    const double frame = std::accumulate(frame_ms.begin(), frame_ms.end(), 0.0) / static_cast<double>(frame_ms.size());
    std::printf("button to flush: mean %.1f ms, worst %.1f ms; frame %.1f ms\n", mean, worst, frame);
    EXPECT_TRUE(rig.app.cursor_mode);  // twenty toggles
    // With a 3 ms mean frame, the mean latency must stay under 43 ms.
    EXPECT_LT(mean, 40.0 + frame);  // the reader's and the loop's 16 ms sleeps, plus drawing
}

}  // namespace
