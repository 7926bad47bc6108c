// Any bytes saved as a downloaded picture must load or be refused without a crash, within the
// memory and time one picture may take (the decoder is chosen by the content, not the name). Run
// with -close_fd_mask=2 to hide the refusal log lines.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pictures/image_cache.h"

namespace {

const std::string& scratch_dir() {
    static const std::string dir = [] {
        char name[] = "/tmp/fuzz_picture_decode-XXXXXX";
        if (mkdtemp(name) == nullptr) std::abort();
        return std::string(name);
    }();
    return dir;
}

void write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = scratch_dir() + "/qx_img_0123456789abcdef.jpg";
    write_file(path, data, size);
    const auto image = load_picture(path, 600).image;
    if (image && (image->width == 0 || image->height == 0 || image->width > 600 || image->height > 340 ||
                  image->pixels.size() != std::size_t{image->width} * image->height)) {
        std::abort();
    }
    std::remove(path.c_str());
    return 0;
}
