/*
 * Checks, through FakeCurl's record of calls, that capture_url runs nothing for an address
 * beginning with '-'. An accepted address has its brackets percent-escaped and goes between the
 * leading and trailing arguments, which pass through unchanged.
 */
#include "web_engine/curl_fetch.h"

#include <gtest/gtest.h>

#include "support/fake_curl.h"

namespace {

TEST(CaptureUrl, AddressesThatLookLikeOptionsNeverReachCurl) {
    FakeCurl curl;
    curl.respond("https://a.vn/[1]", "answer");
    for (const char* address : {"-o/tmp/nimbra-pwned", "--config=/etc/passwd", "-"}) {
        const auto run = capture_url({"-k", "-sL"}, address, {"--data-urlencode", "q=x"});
        EXPECT_FALSE(run) << address;
    }
    EXPECT_TRUE(curl.calls().empty());

    const auto run = capture_url({"-k", "-sL"}, "https://a.vn/[1]", {"--data-urlencode", "q=-o x"});
    ASSERT_TRUE(run);
    EXPECT_EQ(curl.calls(), (std::vector<std::vector<std::string>>{
                                {"-k", "-sL", "https://a.vn/%5B1%5D", "--data-urlencode", "q=-o x"}}));
}

}  // namespace
