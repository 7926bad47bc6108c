#include "main/workers/download_worker.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "main/files.h"
#include "main/workers/running_downloads.h"
#include "web_engine/curl_process.h"
#include "web_engine/text/text_case.h"
#include "web_engine/text/text_utils.h"
#include "base/utf8.h"

namespace {

constexpr auto POLL_INTERVAL = std::chrono::milliseconds(300);
constexpr const char* FAILED_TEXT = "Quá trình tải thất bại hoặc bị gián đoạn";

std::uint64_t probe_total(const std::string& url) {
    const auto run = run_capture(curl_command({"-k", "-sIL", "-m", "5", "-A", BROWSER_USER_AGENT, url}));
    return run ? content_length(run->output) : 0;
}

void send_failed(const std::string& dest, std::uint64_t id, std::string error, const Sender<DownloadEvent>& sender) {
    sender.send(DownloadFinished{dest, std::move(error), id, false});
}

// Whatever went wrong, nothing half-written is left under either name.
void fail(const std::string& dest, const std::string& partial, std::uint64_t id, const Sender<DownloadEvent>& sender) {
    unlink(partial.c_str());
    std::fprintf(stderr, "[Downloader] Task %llu failed\n", static_cast<unsigned long long>(id));
    send_failed(dest, id, FAILED_TEXT, sender);
}

std::uint64_t current_size(const std::string& path) { return file_size(path).value_or(0); }

// Polls the transfer until curl ends and its file is settled; true when it is complete.
bool follow_transfer(TrackedDownload& download, const std::string& partial, std::uint64_t id, std::uint64_t total,
                     const Sender<DownloadEvent>& sender) {
    for (;;) {
        std::this_thread::sleep_for(POLL_INTERVAL);
        sender.send(DownloadProgress{id, current_size(partial), total});
        if (const auto status = download.poll()) return *status == 0;
    }
}

}  // namespace

std::string partial_path(std::string_view dest_path, std::uint64_t id) {
    return std::string(dest_path) + "." + std::to_string(id) + ".qxpart";
}

std::uint64_t content_length(std::string_view headers) {
    const std::string text = to_valid_utf8(headers);
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!lower_text(line.substr(0, 15)).starts_with("content-length:")) continue;
        std::string_view value = line.substr(line.find(':') + 1);
        value = trim_unicode_space(value.substr(0, value.find(':')));
        const auto length = parse_decimal_u64(value);
        if (length && *length != 0) return *length;
    }
    return 0;
}

void download_worker(std::string dest_path, std::string url, std::uint64_t id, Sender<DownloadEvent> sender) {
    const std::string partial = partial_path(dest_path, id);
    // An address curl would read as an option fails the download before curl ever runs.
    const auto url_argument = curl_url_argument(url);
    if (!url_argument) return fail(dest_path, partial, id, sender);

    TrackedDownload tracked(partial, dest_path, id);
    make_folders(parent_folder(dest_path));  // a folder that cannot be made fails the transfer below
    remove_stale_partials(parent_folder(dest_path));  // left by a run that was killed mid-download
    const std::uint64_t total = probe_total(*url_argument);
    sender.send(DownloadProgress{id, 0, total});
    std::fprintf(stderr, "[Downloader] Starting task %llu: %s -> %s\n", static_cast<unsigned long long>(id),
                 url.c_str(), dest_path.c_str());

    // "--fail": an error page (a 404 saved as "game.zip") is a failed download, not a file.
    const auto started = tracked.start(curl_command(
        {"-k", "-L", "--fail", "-m", "1800", "-A", BROWSER_USER_AGENT, "-o", partial, *url_argument}));
    if (!started) return send_failed(dest_path, id, "Không thể khởi chạy curl: " + started.error, sender);
    // Renamed and logged as completed when it settled, here or by leaving the program.
    if (!*started || !follow_transfer(tracked, partial, id, total, sender)) return fail(dest_path, partial, id, sender);
    sender.send(DownloadFinished{dest_path, std::nullopt, id, true});
}
