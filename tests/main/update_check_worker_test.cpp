/*
 * Runs update_check_worker synchronously against a fake curl and drains every event it sent,
 * checking that a catalogue answer yields exactly one UpdateChecked and that curl failing to start
 * yields exactly one UpdateCheckFailed carrying the OS error text.
 */
#include <gtest/gtest.h>

#include "main/workers/update_workers.h"
#include "support/fake_curl.h"
#include "web_engine/sources/catalogue.h"

namespace {

std::vector<UpdateEvent> run_check() {
    auto [sender, receiver] = make_channel<UpdateEvent>();
    testing::internal::CaptureStderr();
    // The worker returns before draining starts and drops its sender, so every event it will ever
    // send is already queued; stderr is captured only to keep its log out of the test output.
    update_check_worker(std::move(sender));
    testing::internal::GetCapturedStderr();
    std::vector<UpdateEvent> events;
    while (auto event = receiver.try_recv()) events.push_back(std::move(*event));
    return events;
}

// The same version is still reported as a result, only not as newer.
TEST(UpdateCheckWorker, SendsOneResultOrOneFailure) {
    FakeCurl curl;
    curl.respond(CATALOGUE_URL, R"({"apps":[{"id":"nimbra","version":"1.2.0"}]})");
    auto events = run_check();
    ASSERT_EQ(events.size(), 1u);
    const auto* checked = std::get_if<UpdateChecked>(&events[0]);
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->info.version, "1.2.0");
    EXPECT_FALSE(checked->info.is_newer);

    curl.make_missing();
    events = run_check();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], UpdateEvent(UpdateCheckFailed{"Không thể chạy curl: No such file or directory (os error 2)"}));
}

}  // namespace
