/*
 * Opens the Linux framebuffer device, reads its geometry and maps its memory. Drawing writes a RAM
 * back buffer, which flush_framebuffer copies into the mapping. When the device is absent, forced
 * off or cannot be mapped, the Framebuffer runs from RAM alone with fd -1 and no map, and flushing
 * does nothing. The full opener resets panning and fills the back buffer once, at the device size.
 * The fixed opener fills it at 1024x768 first, then frees it and fills it again at the reported
 * size. close_framebuffer blanks and unmaps the device memory and closes the descriptor.
 */
#include "framebuffer/framebuffer.h"

#include "base/result.h"

#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

void log_line(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

struct DeviceInfo {
    fb_var_screeninfo var{};
    fb_fix_screeninfo fix{};
};

// Failed queries leave their structure zeroed, which reads as "not reported".
DeviceInfo query_device(int fd) {
    DeviceInfo info;
    std::memset(&info.var, 0, sizeof info.var);
    std::memset(&info.fix, 0, sizeof info.fix);
    // A structure left by a failed ioctl is zeroed again so that every field reads as not
    // reported.
    if (ioctl(fd, FBIOGET_VSCREENINFO, &info.var) != 0) std::memset(&info.var, 0, sizeof info.var);
    if (ioctl(fd, FBIOGET_FSCREENINFO, &info.fix) != 0) std::memset(&info.fix, 0, sizeof info.fix);
    return info;
}

void reset_pan(int fd, DeviceInfo& info) {
    // Panning is reset only when an offset is nonzero. With both offsets at zero the visible area
    // starts at the beginning of device memory, which is where flush writes.
    if (info.var.xoffset == 0 && info.var.yoffset == 0) return;
    info.var.xoffset = 0;
    info.var.yoffset = 0;
    ioctl(fd, FBIOPAN_DISPLAY, &info.var);
}

void apply_geometry(Framebuffer& fb, const DeviceInfo& info) {
    const ScreenGeometry g =
        screen_geometry(info.var.xres, info.var.yres, info.fix.line_length, fb.width, fb.height);
    fb.width = g.width;
    fb.height = g.height;
    fb.stride = g.stride;
}

std::uint8_t* map_device(int fd, std::size_t len) {
    // A zero length means the fixed screen info was not reported, so there is nothing to map.
    if (len == 0) return nullptr;
    void* p = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED || p == nullptr) return nullptr;
    return static_cast<std::uint8_t*>(p);
}

void use_ram_only(Framebuffer& fb) {
    fb.map = nullptr;
    fb.map_len = 0;
    fb.fd = -1;
    // Without a device the rows are packed: four bytes per pixel and no padding.
    fb.stride = fb.width * 4;
}

// Maps the opened device into fb (geometry already applied); on failure closes the device.
bool attach_mapping(Framebuffer& fb, int fd, std::size_t smem_len) {
    std::uint8_t* map = map_device(fd, smem_len);
    if (!map) {
        // The descriptor is closed here, so no caller is left holding a descriptor without a
        // mapping; the size taken from the device is kept.
        close(fd);
        use_ram_only(fb);
        return false;
    }
    fb.map = map;
    fb.map_len = smem_len;
    fb.fd = fd;
    log_line("[Framebuffer] Mapped /dev/fb0: " + std::to_string(fb.width) + "x" +
             std::to_string(fb.height) + " stride: " + std::to_string(fb.stride) + " bytes");
    return true;
}

// Asks the kernel to map the whole back buffer at once (in large pages where it can) instead of
// taking a fault on each of its ~900 pages at first touch; kernels without these hints ignore them.
void prefault(void* data, std::size_t bytes) {
    const std::uintptr_t page = 4096;
    // Rounds the start up and the end down to 4096-byte pages, so the advice covers only pages
    // wholly inside the buffer. Example: data at 0x1010 with 0x3000 bytes covers 0x2000..0x4000.
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    if (end <= start) return;
    void* first = reinterpret_cast<void*>(start);
#ifdef MADV_HUGEPAGE
    madvise(first, end - start, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    madvise(first, end - start, MADV_POPULATE_WRITE);
#endif
}

void fill_back(Framebuffer& fb) {
    const std::size_t count = fb.width * fb.height;
    // Reserving first makes data() the final allocation before prefault touches it. assign then
    // fills that capacity without reallocating.
    fb.back.reserve(count);
    prefault(fb.back.data(), count * sizeof(std::uint32_t));
    fb.back.assign(count, BACKGROUND_COLOR);
}

}  // namespace

ScreenGeometry screen_geometry(std::size_t xres, std::size_t yres, std::size_t line_length,
                               std::size_t fallback_width, std::size_t fallback_height) {
    ScreenGeometry g{fallback_width, fallback_height, 0};
    if (xres != 0 && yres != 0) {
        g.width = xres;
        g.height = yres;
    }
    // Example: an 800x480 device that reports a line_length of 3200 or 0 gets stride 3200. One
    // that reports 3328 keeps 3328, and flush then copies row by row.
    g.stride = line_length != 0 ? line_length : g.width * 4;
    return g;
}

Framebuffer open_framebuffer_full(std::size_t fallback_width, std::size_t fallback_height,
                                  bool simulator, const std::string& device) {
    Framebuffer fb;
    fb.width = fallback_width;
    fb.height = fallback_height;
    int fd = -1;
    std::string error = "Forced simulator mode";
    if (!simulator) {
        fd = open(device.c_str(), O_RDWR | O_SYNC | O_CLOEXEC);
        // errno is read right after the failed open, before any other call can change it.
        if (fd < 0) error = os_error_text(errno);
    }
    if (fd < 0) {
        log_line("[Framebuffer] Notice: Could not open /dev/fb0 (" + error +
                 "). Initializing Desktop Simulator mode.");
        // fill_back below sizes the RAM buffer from the fallback width and height.
        use_ram_only(fb);
    } else {
        DeviceInfo info = query_device(fd);
        reset_pan(fd, info);
        apply_geometry(fb, info);
        if (!attach_mapping(fb, fd, info.fix.smem_len)) {
            log_line("[Framebuffer] Warning: mmap /dev/fb0 failed. Running in emulator mode.");
        }
    }
    fill_back(fb);
    return fb;
}

Framebuffer open_framebuffer_fixed(const std::string& device) {
    Framebuffer fb;
    fb.width = 1024;
    fb.height = 768;
    fill_back(fb);
    // The back buffer exists at 1024x768 before the device is tried, so a failed open still
    // returns a buffer that can be drawn on.
    use_ram_only(fb);
    int fd = open(device.c_str(), O_RDWR | O_SYNC | O_CLOEXEC);
    if (fd < 0) {
        log_line("[Framebuffer] Notice: Could not open /dev/fb0 (" + os_error_text(errno) +
                 "). Running headless in RAM.");
        return fb;
    }
    DeviceInfo info = query_device(fd);
    apply_geometry(fb, info);
    if (!attach_mapping(fb, fd, info.fix.smem_len)) {
        log_line("[Framebuffer] Warning: mmap /dev/fb0 failed. Running headless in RAM.");
    }
    // Swapping with an empty vector frees the 1024x768 storage, so fill_back reserves and
    // prefaults a fresh allocation at the device size.
    std::vector<std::uint32_t>().swap(fb.back);
    fill_back(fb);
    return fb;
}

void flush_framebuffer(const Framebuffer& fb) {
    if (!fb.map || fb.map_len == 0) return;
    const std::size_t row_bytes = fb.width * 4;
    const auto* src = reinterpret_cast<const std::uint8_t*>(fb.back.data());
    // Packed rows go in one copy, capped at the mapped length.
    if (fb.stride == row_bytes) {
        std::memcpy(fb.map, src, std::min(fb.map_len, fb.height * row_bytes));
        return;
    }
    for (std::size_t y = 0; y < fb.height; ++y) {
        const std::size_t offset = y * fb.stride;
        // Rows that would run past the mapped length are skipped.
        if (offset + row_bytes > fb.map_len) continue;
        std::memcpy(fb.map + offset, src + y * row_bytes, row_bytes);
    }
}

void close_framebuffer(Framebuffer& fb) {
    if (fb.map && fb.map_len != 0) {
        // Device memory is cleared before unmapping, so the screen is left black.
        std::memset(fb.map, 0, fb.map_len);
        munmap(fb.map, fb.map_len);
    }
    fb.map = nullptr;
    fb.map_len = 0;
    // The swap releases the storage; clear would keep the capacity.
    std::vector<std::uint32_t>().swap(fb.back);
    if (fb.fd != -1) close(fb.fd);
    fb.fd = -1;
}
