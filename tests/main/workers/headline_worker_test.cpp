/*
 * Calls headline_worker directly against a fake curl and reads its channel: with the first feed
 * answering, one list of parsed title and link pairs arrives and the channel then closes; with
 * every address failing, nothing arrives and the channel closes.
 */
#include "main/workers/headline_worker.h"

#include <gtest/gtest.h>

#include "support/fake_curl.h"

namespace {

const std::string FIRST_FEED = "https://vnexpress.net/rss/tin-moi-nhat.rss";

TEST(HeadlineWorker, SendsTheHeadlinesWhenThereAreAny) {
    FakeCurl curl;
    curl.respond(FIRST_FEED,
                 "<rss><channel><item><title>Tin một</title><link>https://vnexpress.net/a.html</link>"
                 "</item></channel></rss>");
    auto [tx, rx] = make_channel<std::vector<NewsItem>>();
    testing::internal::CaptureStderr();
    headline_worker(std::move(tx));
    testing::internal::GetCapturedStderr();
    const auto items = rx.try_recv();
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ((*items)[0].title, "Tin một");
    EXPECT_EQ((*items)[0].link, "https://vnexpress.net/a.html");
    std::vector<NewsItem> more;
    // Disconnected rather than an empty wait shows the worker sent exactly one list and dropped
    // its sender on return.
    EXPECT_EQ(rx.try_recv(more), RecvStatus::Disconnected);
}

TEST(HeadlineWorker, SendsNothingWhenNoFeedAnswers) {
    FakeCurl curl;  // every address fails
    auto [tx, rx] = make_channel<std::vector<NewsItem>>();
    testing::internal::CaptureStderr();
    headline_worker(std::move(tx));
    testing::internal::GetCapturedStderr();
    std::vector<NewsItem> items;
    EXPECT_EQ(rx.try_recv(items), RecvStatus::Disconnected);
    // With every fetch failing, two addresses are tried before the worker gives up without
    // sending.
    EXPECT_EQ(curl.calls().size(), 2u);
}

}  // namespace
