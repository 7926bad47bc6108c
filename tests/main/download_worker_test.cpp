/*
 * Tests download_worker against a fake curl that records each argument list and serves fixed
 * bodies, and tests how content_length reads probe headers. run_download drives one worker to its
 * end on the calling thread while capturing stderr, then drains the channel, so events and log can
 * be compared whole. probe_call and transfer_call fix the expected order: first a header-only
 * probe limited to 5 s, then the transfer into a partial file limited to 1800 s.
 */
#include "main/workers/download_worker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "main/workers/running_downloads.h"
#include "pictures/decode_host.h"
#include "support/child_processes.h"
#include "support/fake_curl.h"
#include "web_engine/curl_process.h"

namespace {

namespace fs = std::filesystem;

using Calls = std::vector<std::vector<std::string>>;

struct Download {
    std::vector<DownloadEvent> events;
    std::string log;
};

// The worker runs to completion before it returns, so every event is already queued and try_recv
// can empty the channel without waiting. The default id 7 matches the ids the expectations use.
Download run_download(const std::string& dest, const std::string& url, std::uint64_t id = 7) {
    auto [sender, receiver] = make_channel<DownloadEvent>();
    testing::internal::CaptureStderr();
    download_worker(dest, url, id, std::move(sender));
    // The capture is ended here, before any event is read, so the next run can start its own.
    Download d{{}, testing::internal::GetCapturedStderr()};
    while (auto event = receiver.try_recv()) d.events.push_back(std::move(*event));
    return d;
}

// Sorted names of the direct entries only. The tests use it to show that nothing but the final
// file, such as a partial file, is left beside it.
std::vector<std::string> folder_names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// -sIL asks quietly for headers only and follows redirects.
std::vector<std::string> probe_call(const std::string& url) {
    return {"-k", "-sIL", "-m", "5", "-A", BROWSER_USER_AGENT, url};
}

// --fail makes an HTTP error status a curl failure. -o writes into the partial path, not into the
// destination itself.
std::vector<std::string> transfer_call(const std::string& partial, const std::string& url) {
    return {"-k", "-L", "--fail", "-m", "1800", "-A", BROWSER_USER_AGENT, "-o", partial, url};
}

// A header name matches in any letter case, and its value may carry a leading plus and surrounding
// blanks or tabs. The first header giving a usable nonzero value wins, so a redirect's 0 is passed
// over for 1234, while a redirect's 162 is kept. Values that overflow 64 bits or carry "-" or "++"
// are skipped. With no usable header the result is 0.
TEST(DownloadWorker, ContentLengthOfTheProbe) {
    const struct {
        std::string headers;
        std::uint64_t total;
    } cases[] = {
        {"HTTP/1.1 302 Found\r\nContent-Length: 0\r\nLocation: /b\r\n\r\nHTTP/1.1 200 OK\r\ncontent-length: 1234\r\n\r\n",
         1234},
        {"HTTP/1.1 302 Found\r\nContent-Length: 162\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1234\r\n\r\n", 162},
        {"Content-Length:    987   \r\n", 987},
        {"Content-Length: 12abc\r\nContent-Length: 55\r\n", 55},
        {"CONTENT-LENGTH: +42\n", 42},
        {"Content-Length:\t9\n", 9},
        {"Content-Length: 5:6\r\n", 5},
        {"Content-Length: 18446744073709551615\r\n", 18446744073709551615u},
        {"Content-Length: 18446744073709551616\r\nContent-Length: 77\r\n", 77},
        {"Content-Length: 99999999999999999999999999\r\n", 0},
        {"Content-Length: -5\r\nContent-Length: ++5\r\n", 0},
        {"X-Content-Length: 5\r\nContent-Type: text/html\r\n", 0},
        {"Content-Length 5\r\n", 0},
        {"Content-Length: \xD9\xA1\xD9\xA2\r\n", 0},
        {"X-Junk: \xff\xfe\r\nContent-Length: 31\r\n", 31},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(content_length(c.headers), c.total) << c.headers;
}

// A first download into a folder that does not exist yet, finished before the first poll: the
// folder is made, the address reaches the probe and the transfer with its glob characters and
// blanks escaped (the log keeps it as written), and one Progress with the final size comes
// before Finished.
TEST(DownloadWorker, ArgumentsProgressAndCompletion) {
    TempDir card;
    FakeCurl curl;
    // The fake answers only the escaped form, so getting a body back shows the escaping was done.
    const std::string url = "https://dl.example/roms/my game[1].gba";
    const std::string sent = "https://dl.example/roms/my%20game%5B1%5D.gba";
    curl.respond(sent, "ROMDATA");
    const std::string dest = card.file("Roms/game.gba");
    const Download d = run_download(dest, url);

    // The partial file is the destination name plus ".7.qxpart", taken from the task id.
    EXPECT_EQ(curl.calls(), (Calls{probe_call(sent), transfer_call(card.file("Roms/game.gba.7.qxpart"), sent)}));
    ASSERT_GE(d.events.size(), 3u);
    // The first report shows nothing received yet, and the one just before Finished shows all 7
    // bytes of ROMDATA.
    EXPECT_EQ(d.events.front(), DownloadEvent(DownloadProgress{7, 0, 7}));
    EXPECT_EQ(d.events[d.events.size() - 2], DownloadEvent(DownloadProgress{7, 7, 7}));
    EXPECT_EQ(d.events.back(), DownloadEvent(DownloadFinished{dest, std::nullopt, 7, true}));
    // Any number of reports may lie between these, but all of them must be Progress.
    for (std::size_t i = 1; i + 1 < d.events.size(); ++i) EXPECT_TRUE(std::holds_alternative<DownloadProgress>(d.events[i]));
    EXPECT_EQ(d.log, "[Downloader] Starting task 7: " + url + " -> " + dest + "\n[Downloader] Task 7 completed: 7 bytes saved to " +
                         dest + "\n");
    EXPECT_EQ(read_file(dest), "ROMDATA");
    EXPECT_EQ(folder_names(card.file("Roms")), std::vector<std::string>{"game.gba"});
}

// Shared by transfer and rename failures; a curl that cannot start gets its own text, which
// carries the system error.
const std::string FAILED_TEXT = "Quá trình tải thất bại hoặc bị gián đoạn";

// curl failing after writing part of the file, and a rename that cannot happen (a folder holds
// the name): both are failures, and no partial file stays behind.
TEST(DownloadWorker, FailedTransferOrRenameLeavesNoPartialFile) {
    TempDir card;
    card.write("Roms/taken.gba/keep.txt", "keep");
    FakeCurl curl;
    // cut.gba gets part of a body and then fails. taken.gba succeeds, but the folder made above
    // holds its final name.
    curl.respond("https://dl.example/cut.gba", "PART", 18);
    curl.respond("https://dl.example/taken.gba", "DATA");
    for (const std::string name : {"cut.gba", "taken.gba"}) {
        const std::string dest = card.file("Roms/" + name);
        const Download d = run_download(dest, "https://dl.example/" + name);
        ASSERT_FALSE(d.events.empty());
        EXPECT_EQ(d.events.back(), DownloadEvent(DownloadFinished{dest, FAILED_TEXT, 7, false})) << name;
        EXPECT_TRUE(d.log.ends_with("[Downloader] Task 7 failed\n")) << d.log;
        EXPECT_EQ(d.log.find("completed"), std::string::npos);
    }
    // Only the blocking folder remains: no cut.gba and no partial file.
    EXPECT_EQ(folder_names(card.file("Roms")), std::vector<std::string>{"taken.gba"});
    EXPECT_EQ(read_file(card.file("Roms/taken.gba/keep.txt")), "keep");
}

TEST(DownloadWorker, CurlThatCannotStartOrAnAddressThatIsAnOption) {
    TempDir card;
    FakeCurl curl;
    // An address starting with "-" is refused before curl runs, so no Starting line is logged and
    // no folder is made.
    const Download refused = run_download(card.file("x.zip"), "-o/tmp/owned");
    EXPECT_TRUE(curl.calls().empty());
    EXPECT_EQ(refused.events, (std::vector<DownloadEvent>{DownloadFinished{card.file("x.zip"), FAILED_TEXT, 7, false}}));
    EXPECT_EQ(refused.log, "[Downloader] Task 7 failed\n");

    // Even without curl, a first Progress with total 0 is already sent, and the log stops after
    // Starting, with no failed line.
    curl.make_missing();
    const std::string dest = card.file("Books/b.pdf");
    const Download missing = run_download(dest, "https://dl.example/b.pdf", 9);
    EXPECT_EQ(missing.events,
              (std::vector<DownloadEvent>{DownloadProgress{9, 0, 0},
                                          DownloadFinished{dest, "Không thể khởi chạy curl: No such file or directory (os error 2)",
                                                           9, false}}));
    EXPECT_EQ(missing.log, "[Downloader] Starting task 9: https://dl.example/b.pdf -> " + dest + "\n");
    // The folder is made before curl is tried, and it stays empty.
    EXPECT_EQ(folder_names(card.file("Books")), std::vector<std::string>{});
}

// Leaving the program after a download's curl has ended well but before its worker has looked
// (it looks every 300 ms): the file is completed under its name and logged once, and the worker
// still ends with its one Finished, a success.
TEST(DownloadWorker, LeavingKeepsADownloadWhoseCurlHasFinished) {
    TempDir card;
    FakeCurl curl;
    const std::string url = "https://dl.example/game.gba";
    curl.respond(url, "WHOLE ROM");
    const std::string dest = card.file("Roms/game.gba");
    auto [sender, receiver] = make_channel<DownloadEvent>();
    testing::internal::CaptureStderr();
    const auto started = std::chrono::steady_clock::now();
    // The sender moves into the thread, so the worker owns it and the channel closes when the
    // worker ends.
    std::thread worker([&, sender = std::move(sender)]() mutable { download_worker(dest, url, 7, std::move(sender)); });
    const std::string partial = partial_path(dest, 7);
    // Waits, for at most 5 s, until the partial file exists and no child process is left running,
    // so curl is known to have ended before the stop.
    while ((!fs::exists(partial) || running_children(decode_host_pid()) > 0) && std::chrono::steady_clock::now() - started < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop_downloads();
    // Checked before join, so the stop itself must complete the file rather than a later poll by
    // the worker.
    const bool kept_at_once = fs::exists(dest) && read_file(dest) == "WHOLE ROM";
    worker.join();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(kept_at_once);
    EXPECT_EQ(read_file(dest), "WHOLE ROM");
    EXPECT_EQ(folder_names(card.file("Roms")), std::vector<std::string>{"game.gba"});
    EXPECT_TRUE(log.ends_with("[Downloader] Task 7 completed: 9 bytes saved to " + dest + "\n")) << log;
    std::vector<DownloadEvent> events;
    while (auto event = receiver.try_recv()) events.push_back(std::move(*event));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), DownloadEvent(DownloadFinished{dest, std::nullopt, 7, true}));
}

}  // namespace
