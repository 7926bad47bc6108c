/*
 * Picks an image format from the extension of a screenshot path, encodes the framebuffer's back
 * buffer in that format and writes the bytes to the path. save_screenshot runs these steps in
 * order: screenshot_format, open, encode, write_all, close. The first error text met along the way
 * is the one returned. run_screenshot draws one frame into the framebuffer before saving it, so
 * the saved image is that frame.
 */
#include "main/screenshot/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "framebuffer/framebuffer.h"
#include "main/screenshot/png_encoder.h"
#include "main/screenshot/webp_encoder.h"
#include "ui/frame.h"
#include "base/result.h"
#include "web_engine/text/html_search.h"

namespace {

// Image formats known by name that this program has no encoder for.
constexpr std::array<std::string_view, 17> UNWRITABLE_EXTENSIONS = {
    "gif", "bmp", "tif", "tiff", "tga", "dds", "ico", "hdr", "exr",
    "pbm", "pam", "ppm", "pgm", "pnm", "ff",  "avif", "qoi"};

// Trailing slashes are stripped first, so "out/shot.PNG/" gives "PNG". A name starting with its
// only dot, such as ".png", has no extension. "shot." gives an empty extension, which later
// matches no format.
std::optional<std::string_view> file_extension(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name == "." || name == "..") return std::nullopt;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

// The format refusals come before the size check, so JPEG and unwritable formats fail with their
// own text even for a mismatched buffer. The size check also guards the narrowing casts below.
Result<std::vector<std::uint8_t>> encode(ScreenshotFormat format, const Framebuffer& fb) {
    using Bytes = Result<std::vector<std::uint8_t>>;
    if (format == ScreenshotFormat::Jpeg) return Bytes::fail("JPEG does not support the color type RGBA8");
    if (format == ScreenshotFormat::Unwritable) return Bytes::fail("this image format cannot be written");
    if (fb.back.size() != fb.width * fb.height) return Bytes::fail("back buffer does not match its size");
    const auto width = static_cast<std::uint32_t>(fb.width);
    const auto height = static_cast<std::uint32_t>(fb.height);
    if (format == ScreenshotFormat::Png) {
        auto png = encode_png(fb.back, width, height);
        return png ? Bytes::ok(std::move(*png)) : Bytes::fail("PNG encoding failed");
    }
    auto webp = encode_webp_lossless(fb.back, width, height);
    return webp ? Bytes::ok(std::move(*webp)) : Bytes::fail("WebP encoding failed");
}

// write may take only part of the buffer, so the loop resumes from `done`. An interrupted call is
// retried, and any other failure returns its error text at once.
std::optional<std::string> write_all(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return os_error_text(errno);
        done += static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

}  // namespace

std::optional<ScreenshotFormat> screenshot_format(std::string_view path) {
    const auto ext = file_extension(path);
    if (!ext) return std::nullopt;
    const std::string name = fold_ascii(*ext);
    if (name == "png" || name == "apng") return ScreenshotFormat::Png;
    if (name == "webp") return ScreenshotFormat::Webp;
    if (name == "jpg" || name == "jpeg" || name == "jfif") return ScreenshotFormat::Jpeg;
    // A plain scan over the 17 names, run only when no encodable or JPEG name matched.
    for (std::string_view known : UNWRITABLE_EXTENSIONS) {
        if (name == known) return ScreenshotFormat::Unwritable;
    }
    return std::nullopt;
}

std::optional<std::string> save_screenshot(const Framebuffer& fb, const std::string& path) {
    const auto format = screenshot_format(path);
    if (!format) return "the image format could not be determined from the file name";
    // The file is opened before encoding, so an encoding failure still leaves a truncated file.
    // The 0666 mode is reduced by the process umask.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return os_error_text(errno);
    auto encoded = encode(*format, fb);
    // When encoding fails nothing is written, and the encoder's error text is kept.
    std::optional<std::string> error = encoded ? write_all(fd, *encoded) : encoded.error;
    // The file is closed on every path after a successful open. A close failure is reported only
    // when no earlier error exists, so the first cause wins.
    if (close(fd) != 0 && !error) error = os_error_text(errno);
    return error;
}

bool save_screenshot_logged(const Framebuffer& fb, const std::string& path) {
    const auto error = save_screenshot(fb, path);
    if (error) {
        std::fprintf(stderr, "[Native] Failed to save screenshot: %s\n", error->c_str());
        return false;
    }
    std::fprintf(stderr, "[Native] Screenshot saved successfully: %s\n", path.c_str());
    return true;
}

int run_screenshot(Canvas& canvas, AppState& app, const Keyboard& keyboard, Framebuffer& fb, const std::string& path) {
    std::fprintf(stderr, "[Native] Capturing verification screenshot to: %s\n", path.c_str());
    render_frame(canvas, app, keyboard);
    // The boolean result is dropped; the framebuffer is closed whether or not the save succeeded.
    save_screenshot_logged(fb, path);
    close_framebuffer(fb);
    return 0;
}
