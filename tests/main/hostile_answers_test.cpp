// Answers built to exhaust the program, served by a local server and opened with "--url": each
// run must end normally with a frame saved and stay small.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "support/build_kind.h"
#include "support/deflate_into.h"
#include "support/fake_curl.h"
#include "support/http_server.h"
#include "web_engine/fetch_page.h"

namespace {

constexpr long MEMORY_LIMIT_KB = 128 * 1024;

// A gzip stream of `head`, `repeats` copies of `unit` and `tail`, packed as it is made (the
// whole would not fit in the test's own memory budget).
std::string gzip_repeated(const std::string& head, const std::string& unit, std::size_t repeats,
                          std::string tail = "</p></body></html>") {
    z_stream s{};
    deflateInit2(&s, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string block = head;
    std::string out;
    const auto pump = [&](const std::string& in, int flush) { deflate_into(s, in, flush, out); };
    pump(block, Z_NO_FLUSH);
    const std::size_t per_block = std::max<std::size_t>(1, (1u << 20) / std::max<std::size_t>(1, unit.size()));
    for (std::size_t done = 0; done < repeats;) {
        const std::size_t n = std::min(per_block, repeats - done);
        block.clear();
        for (std::size_t i = 0; i < n; ++i) block += unit;
        done += n;
        pump(block, Z_NO_FLUSH);
    }
    pump(tail, Z_FINISH);
    deflateEnd(&s);
    return out;
}

void write_large(const std::string& path, const std::string& unit, std::size_t bytes, const std::string& head = "",
                 const std::string& tail = "") {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(head.data(), 1, head.size(), f);
    std::string block;
    while (block.size() < (1u << 20)) block += unit;
    for (std::size_t written = 0; written < bytes; written += block.size()) std::fwrite(block.data(), 1, block.size(), f);
    std::fwrite(tail.data(), 1, tail.size(), f);
    std::fclose(f);
}

constexpr std::size_t CAP = 16u << 20;  // what one curl run may deliver

// Answers of every shape up to the capture limit: the file name each is served under.
struct Shape {
    std::string file;
    void (*write)(const TempDir& site, const std::string& file);
};

const Shape SHAPES[] = {
    {"noise.html",
     [](const TempDir& site, const std::string& file) {
         std::string noise(1u << 16, '\0');
         std::uint32_t state = 1;
         for (char& c : noise) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
         write_large(site.file(file), noise, CAP);
     }},
    {"zeros.html",
     [](const TempDir& site, const std::string& file) { write_large(site.file(file), std::string(4096, '\0'), CAP); }},
    {"paragraph.html",
     [](const TempDir& site, const std::string& file) {
         write_large(site.file(file), "word ", CAP, "<html><body><p>", "</p></body></html>");
     }},
    {"line_feeds.html",
     [](const TempDir& site, const std::string& file) {
         write_large(site.file(file), "\n", CAP, "<html><body><article><p>", "</p></article></body></html>");
     }},
    {"nested.html",
     [](const TempDir& site, const std::string& file) {
         write_large(site.file(file), "<div><p>", CAP, "<html><body>", "</body></html>");
     }},
    {"pictures.html",
     [](const TempDir& site, const std::string& file) {
         write_large(site.file(file), "<p>Ảnh trong bài viết.</p><img src=\"/a.jpg\">", CAP,
                     "<html><body><article>", "</article></body></html>");
     }},
    {"wide_json.html",
     [](const TempDir& site, const std::string& file) {
         write_large(site.file(file), R"("a":{},)", CAP,
                     R"(<html><head><script type="application/ld+json">{)", R"("b":1}</script></head></html>)");
     }},
    // 15 MB of one thing, so that the whole answer, its end included, stays within the limit.
    {"title.html",
     [](const TempDir& site, const std::string& file) {
         write_large(site.file(file), "T", CAP - (1u << 20), "<html><head><title>",
                     "</title></head><body><article><p>Một đoạn văn ngắn sau tiêu đề.</p></article></body></html>");
     }},
    {"json_ld_number.html",
     [](const TempDir& site, const std::string& file) {
         write_large(site.file(file), "7", CAP - (1u << 20),
                     R"(<html><head><script type="application/ld+json">{"@type":"NewsArticle","wordCount":)",
                     R"(}</script></head><body><p>Bài báo.</p></body></html>)");
     }},
    {"page_data_number.html",
     [](const TempDir& site, const std::string& file) {
         write_large(site.file(file), "1", CAP - (1u << 20),
                     R"(<html><head><script id="__NEXT_DATA__" type="application/json">{"props":{"pageProps":{"n":-0.)",
                     R"(e5}}}</script></head><body><p>Bài báo.</p></body></html>)");
     }},
    {"long_link.html",
     [](const TempDir& site, const std::string& file) {
         write_large(site.file(file), "a", CAP - (1u << 20), "<html><body><article><p>Một đoạn văn.</p><a href=\"/",
                     ".zip\">Tải về</a></article></body></html>");
     }},
    {"empty_gzip.html", [](const TempDir& site, const std::string& file) { site.write(file, gzip_repeated("", "", 0, "")); }},
    {"paragraph_gzip.html",
     [](const TempDir& site, const std::string& file) {
         site.write(file, gzip_repeated("<html><body><p>", "word ", CAP / 5));
     }},
    {"title_line_feeds_gzip.html",
     [](const TempDir& site, const std::string& file) {
         // A headline of 7.5 million line feeds in a JSON-LD article.
         site.write(file, gzip_repeated(R"(<html><head><script type="application/ld+json">{"headline":")", "\\n",
                                        7500000,
                                        R"(","articleBody":")" + std::string(400, 'x') +
                                            R"("}</script></head><body></body></html>)"));
     }},
};

class HostileAnswers : public testing::Test {
protected:
    static void SetUpTestSuite() {
        site_ = new TempDir;
        // 2 GB of paragraphs packed into about 10 MB would be needed to match a real bomb; 100 MB
        // in a few hundred kilobytes is already six times the limit.
        site_->write("bomb.html", gzip_repeated("<html><body>", "<p>Boom boom boom.</p>\n", (100u << 20) / 24));
        // An article body of two million short lines.
        std::string lines = R"(<html><head><script type="application/ld+json">{"headline":"Lines","articleBody":")";
        for (int i = 0; i < 2000000; ++i) lines += "ab\\n";
        lines += R"("}</script></head><body></body></html>)";
        site_->write("lines.html", gzip_repeated(lines, " ", 1));
        write_large(site_->file("large.html"), "<p>A plain page that never seems to end.</p>\n", 50u << 20);
        for (const Shape& shape : SHAPES) shape.write(*site_, shape.file);
        site_->write("page[1-2000].html",
                     "<html><head><title>One page</title></head><body><article><p>Only one request is made for "
                     "this page, whatever its name holds.</p></article></body></html>");
        server_ = new LocalHttpServer(site_->path());
    }
    static void TearDownTestSuite() {
        delete server_;
        delete site_;
    }

    // Opens the address and saves the first frame; the run must end normally, save the frame
    // and stay under the memory limit.
    static void open(const std::string& path) {
        if (!std::string(NIMBRA_EMULATOR).empty()) GTEST_SKIP() << "memory is measured on the host build";
        ASSERT_TRUE(server_->running());
        TempDir out;
        const std::string shot = out.file("frame.png");
        const auto start = std::chrono::steady_clock::now();
        const ProgramRun run = run_built_program("nimbra-full", {"--url", server_->url(path), "--screenshot", shot},
                                                 {"TRIMUI_SIMULATOR=1", "TRIMUI_DEVICE"}, 60);
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("[Native] Screenshot saved successfully: " + shot + "\n"), std::string::npos) << run.err;
        // A sanitizer's shadow memory and slower code say nothing about the program's own needs;
        // there the run must still end normally with its frame.
        if (!SANITIZED_BUILD) {
            EXPECT_GT(run.peak_kb, 0) << path;  // the run was seen
            EXPECT_LT(run.peak_kb, MEMORY_LIMIT_KB) << path;
            EXPECT_LT(seconds, 20.0) << path;
        }
        std::printf("%s: peak %ld KB, %.2f s\n", path.c_str(), run.peak_kb, seconds);
    }

    static TempDir* site_;
    static LocalHttpServer* server_;
};

TempDir* HostileAnswers::site_ = nullptr;
LocalHttpServer* HostileAnswers::server_ = nullptr;

TEST_F(HostileAnswers, GzipBomb) { open("/bomb.html"); }

TEST_F(HostileAnswers, TwoMillionLineArticleBody) {
    open("/lines.html");
    // Read as the article it claims to be, up to the reader's block limit.
    const Page page = fetch_page(server_->url("/lines.html"));
    EXPECT_EQ(page.title, "Lines");
    EXPECT_EQ(page.blocks.size(), 251u);
}

TEST_F(HostileAnswers, FiftyMegabytePage) { open("/large.html"); }

TEST_F(HostileAnswers, EveryShapeUpToTheCaptureLimit) {
    // Sanitized, these runs take minutes and say nothing about memory or time; the fuzz targets
    // put the same readers under the sanitizers.
    if (SANITIZED_BUILD) GTEST_SKIP() << "limits are measured on the plain build";
    for (const Shape& shape : SHAPES) {
        SCOPED_TRACE(shape.file);
        open("/" + shape.file);
    }
}

TEST_F(HostileAnswers, AddressWithACurlPatternIsOneRequest) {
    open("/page[1-2000].html");
    // The page itself is what comes back (curl would otherwise ask for page1.html and onward).
    const Page page = fetch_page(server_->url("/page[1-2000].html"));
    EXPECT_EQ(page.title, "One page");
}

}  // namespace
