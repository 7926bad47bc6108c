// The PNG encoder lives here only; static so no other file can clash with it.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "main/screenshot.h"

#include <fcntl.h>
#include <unistd.h>
#include <webp/encode.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "framebuffer/framebuffer.h"
#include "ui/frame.h"
#include "web_engine/result.h"
#include "web_engine/text/html_search.h"

namespace {

// Image formats known by name that this program has no encoder for.
constexpr std::array<std::string_view, 17> UNWRITABLE_EXTENSIONS = {
    "gif", "bmp", "tif", "tiff", "tga", "dds", "ico", "hdr", "exr",
    "pbm", "pam", "ppm", "pgm", "pnm", "ff",  "avif", "qoi"};

// Returns the text after the last dot of the final path component, ignoring trailing slashes. For
// example, "shots/a.PNG/" gives "PNG", while "a" and ".png" give none.
std::optional<std::string_view> file_extension(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Without this check, ".." would give an empty extension.
    if (name == "." || name == "..") return std::nullopt;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

// Each 0xAARRGGBB pixel becomes the bytes R, G, B, A.
std::vector<std::uint8_t> to_rgba(const Framebuffer& fb) {
    // Four bytes per pixel, in the back buffer's row-major order.
    std::vector<std::uint8_t> rgba(fb.back.size() * 4);
    for (std::size_t i = 0; i < fb.back.size(); ++i) {
        const std::uint32_t p = fb.back[i];
        rgba[i * 4] = static_cast<std::uint8_t>(p >> 16);
        rgba[i * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
        rgba[i * 4 + 2] = static_cast<std::uint8_t>(p);
        rgba[i * 4 + 3] = static_cast<std::uint8_t>(p >> 24);
    }
    return rgba;
}

// The output callback for stbi_write_png_to_func: context is the output vector, and each call
// appends the piece it is given.
void append_bytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

Result<std::vector<std::uint8_t>> encode_png(const std::vector<std::uint8_t>& rgba, int width, int height) {
    std::vector<std::uint8_t> out;
    // Sizes of zero or less are refused before the encoder sees them.
    if (width <= 0 || height <= 0 ||
        !stbi_write_png_to_func(append_bytes, &out, width, height, 4, rgba.data(), width * 4)) {
        return Result<std::vector<std::uint8_t>>::fail("PNG encoding failed");
    }
    return Result<std::vector<std::uint8_t>>::ok(std::move(out));
}

// Lossless with `exact`, so the colour under fully transparent pixels survives too.
Result<std::vector<std::uint8_t>> encode_webp(const std::vector<std::uint8_t>& rgba, int width, int height) {
    using Bytes = Result<std::vector<std::uint8_t>>;
    WebPConfig config;
    WebPPicture picture;
    // Either init call failing means the linked encoder cannot be used.
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return Bytes::fail("WebP encoder unavailable");
    config.lossless = 1;
    config.exact = 1;
    // Lossless encoding works on ARGB samples, so the picture is kept in that form.
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    // The encoder streams its output through WebPMemoryWrite into writer, which grows its own
    // buffer.
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool ok = width > 0 && height > 0 && WebPPictureImportRGBA(&picture, rgba.data(), width * 4) &&
                    WebPEncode(&config, &picture);
    // Freed on both paths, because the encoded bytes live in writer, not in picture.
    WebPPictureFree(&picture);
    if (!ok) {
        WebPMemoryWriterClear(&writer);
        return Bytes::fail("WebP encoding failed");
    }
    // Copied out so that writer's buffer can be cleared before returning.
    std::vector<std::uint8_t> out(writer.mem, writer.mem + writer.size);
    WebPMemoryWriterClear(&writer);
    return Bytes::ok(std::move(out));
}

Result<std::vector<std::uint8_t>> encode(ScreenshotFormat format, const Framebuffer& fb) {
    using Bytes = Result<std::vector<std::uint8_t>>;
    // Formats without an encoder fail here with their own message, before the buffer is converted.
    if (format == ScreenshotFormat::Jpeg) return Bytes::fail("JPEG does not support the color type RGBA8");
    if (format == ScreenshotFormat::Unwritable) return Bytes::fail("this image format cannot be written");
    const int width = static_cast<int>(fb.width);
    const int height = static_cast<int>(fb.height);
    // A mismatch would make to_rgba convert a different pixel count than the size describes. For
    // example, a 640x480 buffer must hold exactly 307200 pixels.
    if (fb.back.size() != fb.width * fb.height) return Bytes::fail("back buffer does not match its size");
    const auto rgba = to_rgba(fb);
    // Only Png and Webp reach this line.
    return format == ScreenshotFormat::Png ? encode_png(rgba, width, height) : encode_webp(rgba, width, height);
}

// Loops until every byte is out, because a write may take only part. EINTR retries, and any other
// error stops with its text.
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

// An extension that is missing or unknown gives nullopt, so the caller reports that no format
// could be determined. Known names without an encoder give Unwritable, which gets its own message
// later.
std::optional<ScreenshotFormat> screenshot_format(std::string_view path) {
    const auto ext = file_extension(path);
    if (!ext) return std::nullopt;
    const std::string name = fold_ascii(*ext);
    if (name == "png" || name == "apng") return ScreenshotFormat::Png;
    if (name == "webp") return ScreenshotFormat::Webp;
    if (name == "jpg" || name == "jpeg" || name == "jfif") return ScreenshotFormat::Jpeg;
    for (std::string_view known : UNWRITABLE_EXTENSIONS) {
        if (name == known) return ScreenshotFormat::Unwritable;
    }
    return std::nullopt;
}

std::optional<std::string> save_screenshot(const Framebuffer& fb, const std::string& path) {
    // The format is settled before opening, so a name with no recognised format leaves nothing on
    // disk.
    const auto format = screenshot_format(path);
    if (!format) return "the image format could not be determined from the file name";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return os_error_text(errno);
    auto encoded = encode(*format, fb);
    std::optional<std::string> error = encoded ? write_all(fd, *encoded) : encoded.error;
    // A close error is reported only when nothing failed earlier, so the first error wins.
    if (close(fd) != 0 && !error) error = os_error_text(errno);
    return error;
}

// Logs the outcome to stderr and returns whether the file was written.
bool save_screenshot_logged(const Framebuffer& fb, const std::string& path) {
    const auto error = save_screenshot(fb, path);
    if (error) {
        std::fprintf(stderr, "[Native] Failed to save screenshot: %s\n", error->c_str());
        return false;
    }
    std::fprintf(stderr, "[Native] Screenshot saved successfully: %s\n", path.c_str());
    return true;
}

// Draws one frame into the back buffer, saves it and releases the framebuffer. It returns 0 even
// when saving fails.
int run_screenshot(Canvas& canvas, AppState& app, const Keyboard& keyboard, Framebuffer& fb, const std::string& path) {
    std::fprintf(stderr, "[Native] Capturing verification screenshot to: %s\n", path.c_str());
    render_frame(canvas, app, keyboard);
    save_screenshot_logged(fb, path);
    close_framebuffer(fb);
    return 0;
}
