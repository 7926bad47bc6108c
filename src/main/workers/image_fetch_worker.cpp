#include "main/workers/image_fetch_worker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "pictures/isolated_decode.h"
#include "main/workers/siphash.h"
#include "main/workers/unfinished_files.h"
#include "web_engine/curl_process.h"
#include "web_engine/text/text_case.h"
#include "base/work_stop.h"

namespace {

// Anything this small is an error text or a cut transfer, never a picture worth keeping.
constexpr long long MIN_IMAGE_BYTES = 101;
// Larger answers are not pictures the reader shows.
constexpr long long MAX_IMAGE_BYTES = 2'500'000;
// How often the file being written is looked at: the most it can grow past the limit before the
// transfer is stopped is what arrives in this time.
constexpr auto WATCH_INTERVAL = std::chrono::milliseconds(2);

// The cache file's extension, from the address alone (the decoder goes by the file's content).
const char* image_extension(const std::string& lowered) {
    if (lowered.find(".png") != std::string::npos) return "png";
    if (lowered.find(".webp") != std::string::npos) return "webp";
    return "jpg";
}

bool fetchable(std::string_view url, const std::string& lowered) {
    if (!url.starts_with("http://") && !url.starts_with("https://")) return false;
    // Formats the image cache cannot decode.
    return lowered.find(".svg") == std::string::npos && lowered.find(".gif") == std::string::npos;
}

long long file_size(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// "--fail": an HTTP error answer is a failed fetch, never a body to keep as the picture.
// "--max-filesize" refuses an answer that declares a larger length; one that does not declare
// its length is watched as curl writes it and stopped once it passes the limit. True when curl
// ended with status 0 and left at most the limit.
bool run_curl(const std::string& url_argument, const std::string& output) {
    auto child = run_spawn(curl_command({"-k", "-sL", "--fail", "-m", "3", "--max-filesize", "2500000", "-o", output,
                                         "-A", BROWSER_USER_AGENT, url_argument}));
    if (!child) return false;
    for (;;) {
        const auto status = poll_child(*child);
        if (file_size(output) > MAX_IMAGE_BYTES || work_stopped()) {
            if (!status) stop_child(*child);
            return false;
        }
        if (status) return *status == 0;
        std::this_thread::sleep_for(WATCH_INTERVAL);
    }
}

std::optional<std::string> download(std::string_view url, const std::string& path) {
    const auto url_argument = curl_url_argument(url);
    if (!url_argument) return std::nullopt;
    // The body is written to a fresh file beside the cache file, and only a complete picture takes
    // the cache file's name: a cut transfer is never taken for the picture later.
    const auto temporary = make_unfinished_file(path);
    if (!temporary) return std::nullopt;
    std::fprintf(stderr, "[WebEngine] Downloading image: %.*s -> %s\n", static_cast<int>(url.size()), url.data(),
                 path.c_str());
    if (run_curl(*url_argument, *temporary) && file_size(*temporary) >= MIN_IMAGE_BYTES &&
        finish_file(*temporary, path)) {
        return path;
    }
    drop_unfinished_file(*temporary);
    return std::nullopt;
}

std::string cache_path(std::string_view folder, std::string_view url, const std::string& lowered) {
    // The hashed message ends with a 0xFF byte after the address, taken unchanged (not lowered).
    std::string message(url);
    message += '\xff';
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(siphash13(message)));
    return std::string(folder) + "/qx_img_" + hex + "." + image_extension(lowered);
}

}  // namespace

std::string image_cache_path_in(std::string_view folder, std::string_view url) {
    return cache_path(folder, url, lower_text(url));
}

std::string image_cache_path(std::string_view url) { return image_cache_path_in(IMAGE_CACHE_FOLDER, url); }

std::optional<std::string> fetch_image(std::string_view url, std::string_view folder, bool reuse) {
    const std::string lowered = lower_text(url);
    if (!fetchable(url, lowered)) return std::nullopt;
    const std::string path = cache_path(folder, url, lowered);
    if (reuse && file_size(path) >= MIN_IMAGE_BYTES) return path;
    return download(url, path);
}

void image_fetch_worker(ImageFetch fetch, Sender<ImageResult> sender) {
    ImageResult result{fetch.block_index, fetch_image(fetch.url, IMAGE_CACHE_FOLDER, fetch.reuse),
                       std::move(fetch.page_url)};
    result.job = fetch.job;
    if (result.path) {
        result.picture = load_picture_isolated(*result.path, fetch.max_width, std::nullopt);
        log_picture_failure(*result.path, result.picture.failure);
    }
    sender.send(std::move(result));
}

void picture_decode_worker(WantedPicture wanted, std::string page_url, std::uint64_t job, Sender<ImageResult> sender) {
    ImageResult result{0, std::move(wanted.path), std::move(page_url)};
    result.picture = load_picture_isolated(*result.path, wanted.max_width, wanted.shown);
    log_picture_failure(*result.path, result.picture.failure);
    result.job = job;
    result.reloaded = true;
    sender.send(std::move(result));
}
