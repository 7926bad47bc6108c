/*
 * Covers the picture download path: image_cache_path names a cache file from a SipHash-1-3 hash of
 * the address, fetch_image downloads with curl into a temporary file beside that name and keeps it
 * only if the body is over 100 and at most 2,500,000 bytes, and image_fetch_worker fetches,
 * decodes and sends one ImageResult per request. FakeCurl records each curl argument list and
 * serves canned bodies and exit codes; TempDir gives each test its own folder. The end-to-end
 * tests swap the fake for real curl and a local HTTP server.
 */
#include "main/workers/image_fetch_worker.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "main/workers/siphash.h"
#include "support/fake_curl.h"
#include "support/http_server.h"
#include "support/picture_shapes.h"
#include "web_engine/curl_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Only names are compared, so a stray temporary file or a second copy shows up as an extra entry.
std::vector<std::string> folder_entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

struct Fetch {
    std::optional<std::string> path;
    std::string log;
};

// With reuse true an existing cache file over 100 bytes is returned without running curl; stderr
// is captured so tests can compare the exact log.
Fetch fetch_logged(const std::string& url, const std::string& folder, bool reuse = true) {
    testing::internal::CaptureStderr();
    Fetch f;
    f.path = fetch_image(url, folder, reuse);
    f.log = testing::internal::GetCapturedStderr();
    return f;
}

// Passes reuse false, so an existing cache file is ignored and downloaded again.
Fetch fetch_image_logged_again(const std::string& url, const std::string& folder) {
    return fetch_logged(url, folder, false);
}

// The exact call, with the temporary output file it named (beside the cache file).
std::vector<std::string> expected_call(const std::string& url_argument, const std::string& output) {
    // The output file sits at index 8, after -o; tests read it from the recorded call before
    // comparing the whole list.
    return {"-k", "-sL", "--fail", "-m", "3", "--max-filesize", "2500000", "-o", output,
            "-A", BROWSER_USER_AGENT, url_argument};
}

// Computed independently with CPython 3.11's string hash, which is SipHash-1-3; with
// PYTHONHASHSEED=0 both of its keys are zero.
TEST(SipHash13, KnownValuesWithZeroKeys) {
    // Lengths 1 to 17 cover every tail length of an 8-byte block plus one and two full blocks; the
    // last row is the first cache-path address followed by a 0xff byte.
    const struct {
        std::string message;
        std::uint64_t hash;
    } rows[] = {
        {"\x00"s, 0x68a914128e01e473ull},
        {"\x00\x01"s, 0x010bac45c41e3669ull},
        {"\x00\x01\x02"s, 0x4d4c9a4a8ef6e0adull},
        {"\x00\x01\x02\x03"s, 0x7cc43f98813e4dbdull},
        {"\x00\x01\x02\x03\x04"s, 0x5abe2169dff36275ull},
        {"\x00\x01\x02\x03\x04\x05"s, 0xe3c25f87624f1cdbull},
        {"\x00\x01\x02\x03\x04\x05\x06"s, 0x2f098ab0c751325aull},
        {"\x00\x01\x02\x03\x04\x05\x06\x07"s, 0xead411e67ebe2eeaull},
        {"\x00\x01\x02\x03\x04\x05\x06\x07\x08"s, 0x75927f9d95124362ull},
        {"\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09"s, 0xaf9f77a65ab51a1dull},
        {"\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a"s, 0xfe64ce8b6617fcffull},
        {"\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b"s, 0xa6baf4fb0f9fe1c2ull},
        {"\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c"s, 0xa0cf3211850f8e0dull},
        {"\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d"s, 0x7f86049379fbfe67ull},
        {"\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e"s, 0xf30eb725bb91c9eaull},
        {"\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"s, 0x8972188433a5c5b7ull},
        {"\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10"s, 0x4883c49a2c009c1dull},
        {"\xff"s, 0x30406ea523c53defull},
        {"abc"s, 0xc03bc3a0042630f2ull},
        {"https://example.com/a.png\xff"s, 0x88859d8d34cc9f98ull},
    };
    for (const auto& row : rows) EXPECT_EQ(siphash13(row.message), row.hash) << row.message.size();
    std::string long_message;
    // 64 bytes are eight full blocks with an empty tail.
    for (int i = 0; i < 64; ++i) long_message += static_cast<char>(i);
    EXPECT_EQ(siphash13(long_message), 0x75e05fd5bbc870c6ull);
}

TEST(ImageCachePath, HashOfTheUnchangedAddressAndExtensionFromItsText) {
    const struct {
        const char* url;
        const char* path;
    } rows[] = {
        {"https://example.com/a.png", "/tmp/qx_img_88859d8d34cc9f98.png"},
        {"https://Example.com/a.png", "/tmp/qx_img_3cd2cfd76bd5432e.png"},  // case is kept in the hash
    };
    // The first name ends in the same hex digits as the hash row of that address plus 0xff, so the
    // cache name is the hash of the exact address bytes followed by 0xff, in lowercase hex.
    for (const auto& row : rows) EXPECT_EQ(image_cache_path(row.url), row.path);

    // The extension comes from the whole text, query included, ignoring case: png is searched
    // first, then webp, and anything else, jpeg included, gives .jpg.
    const struct {
        const char* url;
        const char* extension;
    } extensions[] = {
        {"https://a.example/PHOTO.PNG", ".png"},
        {"https://a.example/x.webp?fallback=x.jpg", ".webp"},
        {"https://a.example/x.webp?alt=y.png", ".png"},  // png is looked for first
        {"https://a.example/x.jpeg", ".jpg"},
        {"https://a.example/render?id=7", ".jpg"},
        {"https://a.example/x.WebP", ".webp"},
    };
    for (const auto& row : extensions) {
        const std::string path = image_cache_path(row.url);
        EXPECT_TRUE(path.ends_with(row.extension)) << row.url << " -> " << path;
        // The length equals a 16-digit name plus the extension for every row, so shorter hashes
        // are padded to 16 digits.
        EXPECT_EQ(path.size(), std::string("/tmp/qx_img_0123456789abcdef").size() + std::strlen(row.extension));
    }
}

TEST(FetchImage, AddressesNotFetchedAnswerNoneWithoutCurl) {
    FakeCurl curl;
    curl.respond_containing("", std::string(500, 'x'));
    TempDir cache;
    for (const char* url : {"//cdn.example/a.jpg", "ftp://cdn.example/a.jpg", "HTTPS://cdn.example/a.jpg",
                            "Http://cdn.example/a.jpg", "data:image/png;base64,AAAA", "", "-o/etc/passwd",
                            "https://cdn.example/a.GIF?w=200", "https://cdn.example/a.png?fmt=.svg",
                            "http://cdn.example/logo.Svg", "https://cdn.example/anim.gif"}) {
        const Fetch f = fetch_logged(url, cache.path());
        EXPECT_EQ(f.path, std::nullopt) << url;
        EXPECT_EQ(f.log, "") << url;
    }
    EXPECT_TRUE(curl.calls().empty());
    EXPECT_TRUE(folder_entries(cache.path()).empty());
}

// The download lands in a temporary file named after the cache path plus a dot and a suffix, and
// only that final name stays in the folder.
TEST(FetchImage, DownloadsThroughATemporaryFileIntoTheCacheName) {
    FakeCurl curl;
    TempDir cache;
    const std::string url = "https://cdn.example/pic.jpg";
    const std::string body(2000, 'j');
    curl.respond(url, body);
    const Fetch f = fetch_logged(url, cache.path());
    const std::string path = image_cache_path_in(cache.path(), url);
    ASSERT_EQ(f.path, path);
    EXPECT_EQ(read_file(path), body);
    EXPECT_EQ(f.log, "[WebEngine] Downloading image: " + url + " -> " + path + "\n");
    EXPECT_EQ(folder_entries(cache.path()), std::vector<std::string>{fs::path(path).filename().string()});
    const auto calls = curl.calls();
    ASSERT_EQ(calls.size(), 1u);
    const std::string& output = calls[0].at(8);
    EXPECT_TRUE(output.starts_with(path + ".") && output.size() > path.size() + 1) << output;
    EXPECT_EQ(calls[0], expected_call(url, output));
}

// Blanks, brackets and braces are percent-encoded before curl sees them, while the cache name and
// the log use the address as given.
TEST(FetchImage, GlobCharactersAndBlanksReachCurlEncodedButTheNameUsesTheAddress) {
    FakeCurl curl;
    TempDir cache;
    const std::string url = "https://cdn.example/my img[1-9]{a,b}.png";
    curl.respond("https://cdn.example/my%20img%5B1-9%5D%7Ba,b%7D.png", std::string(300, 'p'));
    const Fetch f = fetch_logged(url, cache.path());
    EXPECT_EQ(f.path, image_cache_path_in(cache.path(), url));
    EXPECT_EQ(f.log, "[WebEngine] Downloading image: " + url + " -> " + *f.path + "\n");
    ASSERT_EQ(curl.calls().size(), 1u);
    EXPECT_EQ(curl.calls()[0].back(), "https://cdn.example/my%20img%5B1-9%5D%7Ba,b%7D.png");
}

// The bound is strict: a cached file of 101 bytes is reused silently, one of 100 or 0 bytes is
// downloaded over and logged.
TEST(FetchImage, ReusesOnlyFilesOfMoreThanAHundredBytes) {
    const struct {
        std::size_t cached;
        bool reused;
    } rows[] = {{101, true}, {5000, true}, {100, false}, {0, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cached);
        FakeCurl curl;
        TempDir cache;
        const std::string url = "https://cdn.example/cached.webp";
        const std::string path = image_cache_path_in(cache.path(), url);
        cache.write(fs::path(path).filename().string(), std::string(row.cached, 'c'));
        curl.respond(url, std::string(700, 'n'));
        const Fetch f = fetch_logged(url, cache.path());
        EXPECT_EQ(f.path, path);
        EXPECT_EQ(curl.calls().size(), row.reused ? 0u : 1u);
        EXPECT_EQ(f.log.empty(), row.reused);
        EXPECT_EQ(read_file(path), row.reused ? std::string(row.cached, 'c') : std::string(700, 'n'));
    }
}

// Exit 22 is an HTTP error under --fail and 28 a time-out; a clean exit with 100 bytes or fewer is
// refused too, and in every case the temporary file is removed.
TEST(FetchImage, FailuresLeaveNoFileBehind) {
    const struct {
        const char* name;
        std::string body;
        int exit_code;
    } rows[] = {
        {"http error", std::string(600, 'e'), 22},
        {"time-out after part of the body", std::string(400, 'p'), 28},
        {"exactly a hundred bytes", std::string(100, 's'), 0},
        {"empty body", "", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FakeCurl curl;
        TempDir cache;
        const std::string url = "http://cdn.example/broken.png";
        curl.respond(url, row.body, row.exit_code);
        const Fetch f = fetch_logged(url, cache.path());
        EXPECT_EQ(f.path, std::nullopt);
        EXPECT_EQ(curl.calls().size(), 1u);
        EXPECT_TRUE(folder_entries(cache.path()).empty());
    }
}

// A picture that could not be shown is fetched again rather than taken from the cache.
TEST(FetchImage, WithoutReuseTheCachedFileIsFetchedAgain) {
    FakeCurl curl;
    TempDir cache;
    const std::string url = "https://cdn.example/again.png";
    const std::string path = image_cache_path_in(cache.path(), url);
    cache.write(fs::path(path).filename().string(), std::string(500, 'o'));
    curl.respond(url, std::string(700, 'n'));
    EXPECT_EQ(fetch_logged(url, cache.path()).path, path);
    EXPECT_EQ(curl.calls().size(), 0u);
    const Fetch again = fetch_image_logged_again(url, cache.path());
    EXPECT_EQ(again.path, path);
    EXPECT_EQ(curl.calls().size(), 1u);
    EXPECT_EQ(read_file(path), std::string(700, 'n'));
}

// Whatever curl was told, a body over 2,500,000 bytes is no picture: nothing of it is kept.
TEST(FetchImage, BodiesOverTheLimitAreNotKept) {
    FakeCurl curl;
    TempDir cache;
    curl.respond("https://cdn.example/at-limit.png", std::string(2'500'000, 'a'));
    curl.respond("https://cdn.example/over-limit.png", std::string(2'500'001, 'a'));
    EXPECT_TRUE(fetch_logged("https://cdn.example/at-limit.png", cache.path()).path.has_value());
    EXPECT_EQ(fetch_logged("https://cdn.example/over-limit.png", cache.path()).path, std::nullopt);
    EXPECT_EQ(folder_entries(cache.path()).size(), 1u);
}

// A missing curl and a folder that does not exist both give none without leaving a file.
TEST(FetchImage, MissingCurlOrUnwritableFolderIsANone) {
    FakeCurl curl;
    TempDir cache;
    curl.make_missing();
    const Fetch f = fetch_logged("https://cdn.example/x.jpg", cache.path());
    EXPECT_EQ(f.path, std::nullopt);
    EXPECT_TRUE(folder_entries(cache.path()).empty());
    EXPECT_EQ(fetch_logged("https://cdn.example/x.jpg", cache.file("no-such-folder")).path, std::nullopt);
}

// A unique address, so the real cache folder holds nothing for it yet.
std::string unique_picture_url(const std::string& name) {
    // Process id plus a steady-clock count keeps parallel and repeated runs from meeting each
    // other's files in the shared cache folder.
    return "https://cdn.example/worker-" + std::to_string(getpid()) + "-" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" + name;
}

// The worker fetches, decodes away from the frame loop, logs what cannot be shown, and answers
// once for the block and the page it was asked for.
TEST(ImageFetchWorker, SendsOneResultWithTheBlockThePageAndThePicture) {
    FakeCurl curl;
    std::string png = picture_shapes::zero_png(PngHeader{30, 20, 8, 6, false});
    // Padding to 300 bytes puts the file past the 100-byte floor; the decoder still reads the
    // zero-filled 30 x 20 picture.
    png.resize(300, '\0');
    const std::string picture = unique_picture_url("p.png");
    const std::string page = unique_picture_url("page.jpg");
    curl.respond(picture, png);
    // The page body is over 100 bytes, so it is downloaded and cached, then refused by content
    // when decoded.
    curl.respond(page, "<html>" + std::string(250, ' ') + "</html>");
    auto [tx, rx] = make_channel<ImageResult>();
    testing::internal::CaptureStderr();
    image_fetch_worker(ImageFetch{picture, 7, "https://news.example/story", 600, true, 11}, tx);
    image_fetch_worker(ImageFetch{page, 8, "https://news.example/story", 600, true, 12}, tx);
    // The ftp address is refused before curl runs, yet a result is still sent, with no path,
    // echoing block 9, the page and job 13.
    image_fetch_worker(ImageFetch{"ftp://cdn.example/x.png", 9, "wiki:Hà Nội", 600, true, 13}, std::move(tx));
    const std::string log = testing::internal::GetCapturedStderr();

    ImageResult shown;
    ASSERT_EQ(rx.try_recv(shown), RecvStatus::Value);
    EXPECT_EQ(shown.block_index, 7u);
    EXPECT_EQ(shown.path, image_cache_path(picture));
    EXPECT_EQ(shown.page_url, "https://news.example/story");
    EXPECT_EQ(shown.job, 11u);
    EXPECT_EQ(shown.picture.image, (CanvasImage{std::vector<std::uint32_t>(30 * 20, 0u), 30, 20}));
    ImageResult refused;
    ASSERT_EQ(rx.try_recv(refused), RecvStatus::Value);
    EXPECT_EQ(refused.path, image_cache_path(page));
    EXPECT_EQ(refused.picture.failure,
              (PictureFailure{PictureFailure::Kind::Rejected, "not a PNG, JPEG or WebP picture"}));
    EXPECT_NE(log.find("[Canvas] Image '" + image_cache_path(page) + "' rejected: not a PNG, JPEG or WebP picture\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(rx.try_recv(), (ImageResult{9, std::nullopt, "wiki:Hà Nội", {}, 13}));
    ImageResult none;
    // tx was moved into the last call, so after three results the channel reports Disconnected.
    EXPECT_EQ(rx.try_recv(none), RecvStatus::Disconnected);
    EXPECT_EQ(read_file(image_cache_path(picture)), png);
    // These two files went to the real cache folder, so they are removed by hand.
    std::remove(image_cache_path(picture).c_str());
    std::remove(image_cache_path(page).c_str());
}

// With real curl, --fail turns the server's 404 into a failure, so only the real picture reaches
// the folder.
TEST(FetchImageEndToEnd, RealCurlKeepsPicturesAndNotErrorPages) {
    TempDir site;
    const std::string picture(3000, '\x89');
    site.write("pic.png", picture);
    LocalHttpServer server(site.path());
    ASSERT_TRUE(server.running());
    TempDir cache;
    testing::internal::CaptureStderr();
    const auto fetched = fetch_image(server.url("/pic.png"), cache.path());
    const auto missing = fetch_image(server.url("/missing.png"), cache.path());
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(fetched.has_value());
    EXPECT_EQ(read_file(*fetched), picture);
    EXPECT_EQ(missing, std::nullopt);  // the server's 404 page is not cached as the picture
    EXPECT_EQ(folder_entries(cache.path()), std::vector<std::string>{fs::path(*fetched).filename().string()});
}

// curl 7.88 refuses a body over --max-filesize only when the answer declares its length: one
// without a Content-Length is stopped while it arrives, and nothing of it stays in the folder.
TEST(FetchImageEndToEnd, RealCurlStopsAtTheLimitWithOrWithoutALength) {
    TempDir site;
    site.write("big.png", std::string(30'000'000, '\x89'));
    site.write("limit.png", std::string(2'500'000, '\x89'));
    // The /nolength/ addresses are the answers without a Content-Length that the comment above
    // describes.
    LocalHttpServer server(site.path(), /*download_paths=*/true);
    ASSERT_TRUE(server.running());
    TempDir cache;
    struct Case {
        const char* path;
        bool kept;
    };
    for (const Case& c : {Case{"/nolength/big.png", false}, Case{"/big.png", false},
                          Case{"/nolength/limit.png", true}}) {
        SCOPED_TRACE(c.path);
        const auto start = std::chrono::steady_clock::now();
        const Fetch f = fetch_logged(server.url(c.path), cache.path());
        EXPECT_EQ(f.path.has_value(), c.kept);
        // Under three seconds per case shows the 30 MB bodies are stopped early rather than
        // downloaded and then refused.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
        for (const auto& e : fs::directory_iterator(cache.path())) {
            // Any file present must be within the limit, and in the refused cases any file at all
            // is a failure.
            EXPECT_LE(fs::file_size(e.path()), 2'500'000u) << e.path();
            if (!c.kept) ADD_FAILURE() << "left behind: " << e.path();
        }
        // Removing the kept file leaves the folder empty for the next case.
        if (f.path) fs::remove(*f.path);
    }
}

}  // namespace
