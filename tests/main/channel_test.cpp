/*
 * Tests the channel: try_recv reports Empty while any Sender copy is alive and Disconnected only
 * after all copies are reset and the queue is drained, send returns false once the receiver is
 * closed, and values from several threads all arrive, with each producer's values in order.
 */
#include "main/channel.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

TEST(Channel, EmptyUntilSentAndDisconnectedOnceEverySenderIsGone) {
    auto [tx, rx] = make_channel<int>();
    int v = 0;
    EXPECT_EQ(rx.try_recv(v), RecvStatus::Empty);
    Sender<int> tx2 = tx;
    tx.send(1);
    tx.reset();
    EXPECT_EQ(rx.try_recv(v), RecvStatus::Value);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(rx.try_recv(v), RecvStatus::Empty);  // tx2 still alive
    tx2.send(2);
    tx2.reset();
    EXPECT_EQ(rx.try_recv(v), RecvStatus::Value);  // queued values outlive the senders
    EXPECT_EQ(v, 2);
    EXPECT_EQ(rx.try_recv(v), RecvStatus::Disconnected);
}

TEST(Channel, SendingToADroppedReceiverFailsQuietly) {
    auto [tx, rx] = make_channel<std::string>();
    rx.close();
    EXPECT_FALSE(tx.send("lost"));
}

TEST(Channel, ManyProducerThreadsDeliverEveryValueInPerSenderOrder) {
    auto [tx, rx] = make_channel<int>();
    constexpr int producers = 4, per = 5000;
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        // Each value p * per + i encodes its producer as v / per, e.g. 12345 / 5000 gives producer
        // 2, so last[] can check per-sender order.
        threads.emplace_back([s = tx, p]() mutable {
            for (int i = 0; i < per; ++i) s.send(p * per + i);
        });
    }
    // The original sender must be reset here, or it keeps the channel connected and the loop never
    // sees Disconnected.
    tx.reset();
    std::vector<int> last(producers, -1);
    std::set<int> seen;
    int v = 0;
    for (;;) {
        const RecvStatus st = rx.try_recv(v);
        if (st == RecvStatus::Disconnected) break;
        if (st == RecvStatus::Empty) {
            std::this_thread::yield();
            continue;
        }
        EXPECT_GT(v, last[v / per]);
        last[v / per] = v;
        seen.insert(v);
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(producers * per));
}

}  // namespace
