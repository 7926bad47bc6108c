/*
 * Tests the update check against the catalogue service: comparing a remote version with the
 * running one, reading the catalogue's JSON answer into an UpdateInfo, and fetching that answer
 * through a faked curl. read_catalogue is driven directly with answer texts. check_update is
 * driven through FakeCurl, which records each curl argument list and returns a set body and exit
 * status. Standard error is captured around each check, so the "[Updater]" log lines are checked
 * along with the result.
 */
#include "web_engine/sources/update_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_curl.h"
#include "web_engine/sources/catalogue.h"

namespace {

using Calls = std::vector<std::vector<std::string>>;

// Expected addresses and error texts are built from this host, so they all follow the one
// constant.
const std::string HOST = CATALOGUE_HOST;
// The notes expected whenever the entry gives no usable tagline or description.
const std::string DEFAULT_NOTES = "Trình duyệt web siêu nhẹ tối ưu cho TrimUI";

TEST(UpdateCheck, NewerVersionAgainstTheCurrentOne) {
    // The log in the fetch test shows the current version is 1.2.0. Per these cases, any number of
    // leading "v"/"V" is ignored. Missing components count as zero, so "1.2" is not newer. A
    // suffix such as "-rc1" or ".x" is not read as a higher part. The 4294967295/4294967296 pair
    // pins where an oversize component stops counting.
    const struct {
        const char* remote;
        bool newer;
    } cases[] = {
        {"1.2.0", false},      {"v1.2.1", true},      {"vv1.3", true},      {"1.10.0", true},
        {"1.2", false},        {"1.2.0.0", true},     {"1.2.0.1", true},    {"2.0.0-beta", true},
        {"1.2.0-rc1", false},  {"V1.3", true},        {"", false},          {"beta", false},
        {"1.1.9", false},      {"0.9", false},        {"+1.+2.+1", true},   {"1.2.++1", false},
        {"1.2.4294967295", true}, {"1.2.4294967296", false}, {"1..3", true}, {"1.2. 1", false},
        {"Version 1.3", true}, {"1.2.0.", false},    {"v", false},         {"1.3.x", true},
    };
    // The remote text is printed in quotes so that failures on "" or "1.2. 1" stay readable.
    for (const auto& c : cases) EXPECT_EQ(is_newer_version(c.remote), c.newer) << '"' << c.remote << '"';
}

TEST(UpdateCheck, CatalogueAddressesShareTheHost) {
    EXPECT_EQ(std::string(CATALOGUE_URL), "https://" + HOST + "/api/v1/apps");
    EXPECT_EQ(std::string(DEFAULT_DOWNLOAD_URL), "https://" + HOST + "/api/v1/apps/nimbra/download");
}

// Builds the expected UpdateInfo. Its members are id (always "nimbra"), name, version, size,
// download address, notes and the newer flag, in that order. The defaults are what an entry
// lacking those members is expected to yield.
UpdateInfo info(std::string version, std::string notes, bool newer, std::string name = "Nimbra",
                std::string size = "1.8 MB", std::string url = DEFAULT_DOWNLOAD_URL) {
    return UpdateInfo{"nimbra", std::move(name), std::move(version), std::move(size), std::move(url),
                      std::move(notes), newer};
}

TEST(UpdateCheck, EntryMembersAndTheirDefaults) {
    // The missing version becomes "1.0.0". A member of the wrong type counts as missing, but an
    // empty string is kept. Any tagline member, even null or non-string, takes the notes slot and
    // hides the description. Only the first entry whose id is exactly the string "nimbra" is read.
    // For a repeated key the last value wins. Invalid UTF-8 becomes the three U+FFFD bytes.
    const struct {
        const char* name;
        std::string answer;
        UpdateInfo expected;
    } cases[] = {
        {"every member",
         R"({"apps":[{"id":"nimbra","name":"Nimbra Browser","version":"1.3.0","size":"2.1 MB",
             "downloadUrl":"https://cdn.example/n.zip","tagline":"Nhanh hơn","description":"Mô tả"}]})",
         info("1.3.0", "Nhanh hơn", true, "Nimbra Browser", "2.1 MB", "https://cdn.example/n.zip")},
        {"only the id", R"({"apps":[{"id":"nimbra"}]})", info("1.0.0", DEFAULT_NOTES, false)},
        {"description without tagline", R"({"apps":[{"id":"nimbra","version":"1.2.0","description":"Sửa lỗi"}]})",
         info("1.2.0", "Sửa lỗi", false)},
        {"tagline null hides the description",
         R"({"apps":[{"id":"nimbra","tagline":null,"description":"Sửa lỗi"}]})", info("1.0.0", DEFAULT_NOTES, false)},
        {"members of other types",
         R"({"apps":[{"id":"nimbra","name":1,"version":[1,3],"size":{"mb":2},"downloadUrl":false,"description":7}]})",
         info("1.0.0", DEFAULT_NOTES, false)},
        {"empty strings stay", R"({"apps":[{"id":"nimbra","name":"","version":"","size":"","tagline":""}]})",
         info("", "", false, "", "")},
        {"first matching entry only",
         R"({"apps":[1,"nimbra",{"id":"Nimbra","version":"9"},{"id":["nimbra"]},{"name":"x"},
             {"version":"2.0","id":"nimbra"},{"id":"nimbra","version":"3.0"}]})",
         info("2.0", DEFAULT_NOTES, true)},
        {"a member named twice keeps its last value",
         R"({"apps":[{"id":"nimbra","version":"1.0","version":"1.5"}],"other":{"apps":[]}})", info("1.5", DEFAULT_NOTES, true)},
        {"the last apps member counts",
         R"({"apps":[{"id":"nimbra","version":"1.0"}],"apps":[{"id":"nimbra","version":"1.4"}]})",
         info("1.4", DEFAULT_NOTES, true)},
        {"nested values inside members are skipped",
         R"({"x":[{"apps":[{"id":"nimbra","version":"9"}]}],"apps":[{"id":"nimbra","tagline":{"id":"nimbra","a":[[{}]]},
             "version":"1.2.0.1"}]})",
         info("1.2.0.1", DEFAULT_NOTES, true)},
        {"invalid UTF-8 is replaced", "{\"apps\":[{\"id\":\"nimbra\",\"name\":\"N\xff\"}]}",
         info("1.0.0", DEFAULT_NOTES, false, "N\xEF\xBF\xBD")},
    };
    for (const auto& c : cases) {
        const auto got = read_catalogue(c.answer);
        // ASSERT stops the test before *got would be read from a failed result.
        ASSERT_TRUE(got) << c.name << ": " << got.error;
        EXPECT_EQ(*got, c.expected) << c.name;
    }
}

TEST(UpdateCheck, AnswersWithoutThisProgram) {
    const std::string invalid = "Dữ liệu danh mục ứng dụng không hợp lệ từ " + HOST;
    const std::string missing = "Không tìm thấy ứng dụng 'nimbra' trong kho " + HOST;
    const struct {
        std::string answer;
        std::string error;
    } cases[] = {
        {"[]", invalid},
        {"{}", invalid},
        {R"({"apps":{"id":"nimbra"}})", invalid},
        {R"({"apps":"nimbra"})", invalid},
        {R"({"data":{"apps":[{"id":"nimbra"}]}})", invalid},
        {R"([{"apps":[{"id":"nimbra"}]}])", invalid},
        {R"({"apps":[{"id":"nimbra"}],"apps":null})", invalid},
        {"\"nimbra\"", invalid},
        // Only https addresses are installed from.
        {R"({"apps":[{"id":"nimbra","downloadUrl":"http://cdn.example/n.zip"}]})", invalid},
        {R"({"apps":[{"id":"nimbra","downloadUrl":""}]})", invalid},
        {R"({"apps":[{"id":"nimbra","downloadUrl":"ftp://cdn.example/n.zip"}]})", invalid},
        {R"({"apps":[{"id":"nimbra","downloadUrl":" https://cdn.example/n.zip"}]})", invalid},
        {R"({"apps":[]})", missing},
        {R"({"apps":[{"id":"nimbra "},{"id":"NIMBRA"},[{"id":"nimbra"}]]})", missing},
    };
    for (const auto& c : cases) {
        const auto got = read_catalogue(c.answer);
        EXPECT_FALSE(got) << c.answer;
        EXPECT_EQ(got.error, c.error) << c.answer;
    }
}

TEST(UpdateCheck, AnswersThatAreNotJson) {
    // The inputs are unparseable text, a cut array, trailing data, blanks only, an out-of-range
    // number, ten million "[" and an unterminated one-megabyte string. Each error must carry the
    // prefix plus some detail, must not show the JSON library's exception name, and must stay
    // within 300 bytes.
    for (const std::string& answer : std::vector<std::string>{"<html>502 Bad Gateway</html>", "{\"apps\":[", "{\"apps\":[]} trailing", "   ", "{\"apps\":[1e400",
                                     std::string(10'000'000, '['), "\"" + std::string(1'000'000, 'x')}) {
        const auto got = read_catalogue(answer);
        ASSERT_FALSE(got);
        EXPECT_TRUE(got.error.starts_with("Lỗi dữ liệu JSON từ máy chủ: ")) << got.error;
        EXPECT_GT(got.error.size(), std::string("Lỗi dữ liệu JSON từ máy chủ: ").size());
        EXPECT_EQ(got.error.find("json.exception"), std::string::npos) << got.error;
        EXPECT_LE(got.error.size(), 300u);
    }
}

TEST(UpdateCheck, NumbersBeyondTheDoubleRangeDoNotSpoilTheCatalogue) {
    // Out-of-range numbers sit at the top level, in another app's entry and in this program's own
    // entry, and none of them turns the answer into an error.
    const auto got = read_catalogue(
        R"({"generated":1e400,"apps":[{"id":"other","downloads":-1E999},{"id":"nimbra","version":"1.2.1","tagline":"t","rating":1e400}]})");
    ASSERT_TRUE(got) << got.error;
    EXPECT_EQ(*got, info("1.2.1", "t", true));
}

// A deep value inside this program's entry, and ten megabytes of other apps before it.
TEST(UpdateCheck, LargeAndDeepCatalogues) {
    // One million nested arrays sit in the tagline. Because a tagline is present but not a string,
    // the notes fall back to the default and the description "d" is still ignored.
    const std::size_t depth = 1'000'000;
    const std::string deep = R"({"apps":[{"id":"nimbra","version":"1.2.1","tagline":)" + std::string(depth, '[') +
                             std::string(depth, ']') + R"(,"description":"d"}]})";
    auto got = read_catalogue(deep);
    ASSERT_TRUE(got) << got.error;
    EXPECT_EQ(*got, info("1.2.1", DEFAULT_NOTES, true));

    std::string many = R"({"apps":[)";
    while (many.size() < 10'000'000) many += R"({"id":"other","name":"Another app","version":"9.9.9"},)";
    many += R"({"id":"nimbra","version":"1.2.0","tagline":"t"}]})";
    got = read_catalogue(many);
    ASSERT_TRUE(got) << got.error;
    EXPECT_EQ(*got, info("1.2.0", "t", false));
}

// The exact curl arguments: silent and following redirects, an 8-second limit, a fixed user agent,
// and https alone for both the request and any redirect.
const std::vector<std::string> CATALOGUE_CALL = {"-sL", "--max-time", "8", "-A", "Nimbra-Handheld-Updater",
                                                 "--proto", "=https", "--proto-redir", "=https", CATALOGUE_URL};

struct Checked {
    Result<UpdateInfo> result;
    std::string log;
};

// Capturing must start before check_update runs and be collected right after, so the log holds
// only this check's output.
Checked check_logged() {
    testing::internal::CaptureStderr();
    Checked checked{check_update(), {}};
    checked.log = testing::internal::GetCapturedStderr();
    return checked;
}

// The catalogue is fetched with certificate checks on (no "-k") and over https alone.
TEST(UpdateCheck, FetchesTheCatalogueWithCertificateChecks) {
    FakeCurl curl;
    curl.respond(CATALOGUE_URL, R"({"apps":[{"id":"nimbra","version":"v1.3.0","tagline":"Mới"}]})");
    const Checked checked = check_logged();
    // Exactly one curl call, with exactly these arguments.
    EXPECT_EQ(curl.calls(), Calls{CATALOGUE_CALL});
    ASSERT_TRUE(checked.result) << checked.result.error;
    EXPECT_EQ(*checked.result, info("v1.3.0", "Mới", true));
    // A successful check logs two lines: the address, then remote, current and newer values.
    EXPECT_EQ(checked.log, std::string("[Updater] Checking update from: ") + CATALOGUE_URL +
                               "\n[Updater] Remote version: v1.3.0, Current version: 1.2.0, IsNewer: true\n");
}

TEST(UpdateCheck, FailuresOfTheFetch) {
    const std::string unreachable = "Không thể kết nối đến máy chủ " + HOST;
    const struct {
        // A nonzero exit fails the fetch even when a body came back, and so does an empty body.
        // The size cap is 16 MiB: 16u << 20 is 16,777,216, so a body one byte longer is rejected
        // as too large. On every failure only the first log line appears.
        const char* name;
        std::string body;
        int exit_code;
        std::string error;
    } cases[] = {
        {"error exit with a body", R"({"apps":[{"id":"nimbra"}]})", 22, unreachable},
        {"empty answer", "", 0, unreachable},
        {"answer past the 16 MB cap", std::string((16u << 20) + 1, ' '), 0,
         "Dữ liệu danh mục ứng dụng quá lớn từ " + HOST},
    };
    for (const auto& c : cases) {
        FakeCurl curl;
        curl.respond(CATALOGUE_URL, c.body, c.exit_code);
        const Checked checked = check_logged();
        ASSERT_FALSE(checked.result) << c.name;
        EXPECT_EQ(checked.result.error, c.error) << c.name;
        EXPECT_EQ(checked.log, std::string("[Updater] Checking update from: ") + CATALOGUE_URL + "\n") << c.name;
    }
    FakeCurl curl;
    // With no curl to run, the error carries the operating system's message and code.
    curl.make_missing();
    const Checked checked = check_logged();
    EXPECT_EQ(checked.result.error, "Không thể chạy curl: No such file or directory (os error 2)");
}

}  // namespace

namespace {

// A catalogue version that already carries its "v" is not given a second one.
TEST(UpdateCheck, VersionAsShown) {
    // A "v" is added unless the text already starts with a lower-case "v", so "V1.3" becomes
    // "vV1.3" and an empty version shows as "v".
    const std::pair<const char*, const char*> cases[] = {
        {"1.4.2", "v1.4.2"}, {"v1.4.2", "v1.4.2"}, {"vv1.3", "vv1.3"}, {"V1.3", "vV1.3"}, {"", "v"},
    };
    for (const auto& [version, shown] : cases) EXPECT_EQ(version_text(version), shown) << version;
}

}  // namespace
