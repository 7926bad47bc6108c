#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pictures/image_cache.h"
#include "main/channel.h"

// One answer of the image channel. `page_url` is the address the page was requested under, so a
// picture is only ever applied to the page it was fetched for. A fetched file comes decoded (or
// with the reason it cannot be shown); a picture whose pixels made room comes decoded again,
// `reloaded`, for no block in particular.
struct ImageResult {
    std::size_t block_index = 0;
    std::optional<std::string> path;  // cached image file; none when the picture was not fetched
    std::string page_url;
    PictureLoad picture{};
    std::uint64_t job = 0;  // the work that sent it
    bool reloaded = false;
    bool operator==(const ImageResult&) const = default;
};

// A picture of the shown page to fetch and decode.
struct ImageFetch {
    std::string url;
    std::size_t block_index = 0;
    std::string page_url;
    int max_width = 0;  // the widest it is shown
    bool reuse = true;  // take the cached file when there is one
    std::uint64_t job = 0;
};

// Pictures are cached here between runs.
inline constexpr const char* IMAGE_CACHE_FOLDER = "/tmp";

// "/tmp/qx_img_{hash:016x}.{png|webp|jpg}" for an image address.
std::string image_cache_path(std::string_view url);
// The same name in another folder.
std::string image_cache_path_in(std::string_view folder, std::string_view url);

// The cached file for a picture address, fetched with curl unless `reuse` is set and an earlier
// fetch left it in `folder`; none when the address is not fetched or the fetch fails (leaving no
// file behind). An answer over 2,500,000 bytes fails, whether or not it declares its length.
std::optional<std::string> fetch_image(std::string_view url, std::string_view folder, bool reuse = true);

// Thread body: fetches one picture into the cache (or reuses it), decodes it away from the frame
// loop and sends exactly one result. A picture whose cached file could not be shown is fetched
// again without `reuse`. Work called off stops the fetch or the decode.
void image_fetch_worker(ImageFetch fetch, Sender<ImageResult> sender);

// Thread body: decodes a picture fetched before again, for the page at `page_url`, and sends
// exactly one `reloaded` result.
void picture_decode_worker(WantedPicture wanted, std::string page_url, std::uint64_t job, Sender<ImageResult> sender);
