/*
 * Tests the input reader by standing a FIFO in for each event device: the test writes raw records
 * of a given size into the FIFO, and one read_input_pass call reads them, updates the shared
 * InputState and sends Buttons through a channel that drain empties. The parameterised suite runs
 * every case for 24- and 16-byte records on the single device that SetUp opens. The other tests
 * cover several devices, the log lines, a folder with no device, and run_input_reader looping on a
 * thread of its own. open_input_devices must hold a FIFO's read end before connect can open its
 * write end.
 */
#include "main/input_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "main/input/input_devices.h"
#include "support/fake_curl.h"
#include "support/input_record_bytes.h"

namespace {

constexpr std::uint16_t KEY = 1, ABS = 3;

// FIFOs standing for event devices in a temporary folder, with the test holding the write ends.
class FakeDevices {
public:
    // Makes one FIFO per number, named eventN in the temporary folder; a failing mkfifo is only a
    // non-fatal expectation, so construction goes on.
    explicit FakeDevices(const std::vector<int>& numbers) {
        for (int n : numbers) EXPECT_EQ(mkfifo(path(n).c_str(), 0600), 0);
    }
    ~FakeDevices() {
        for (int fd : writers_) if (fd >= 0) close(fd);
    }
    std::string folder() const { return dir_.path(); }
    std::string path(int n) const { return dir_.file("event" + std::to_string(n)); }
    // Opens the write end (the reader must have opened the FIFO first).
    void connect(int n) {
        // Ten slots, so device numbers must stay below 10; resize keeps descriptors already open,
        // so connecting a second device keeps the first.
        writers_.resize(10, -1);
        // With O_NONBLOCK the open fails at once instead of waiting when no reader holds the FIFO,
        // and the ASSERT reports that.
        writers_[n] = open(path(n).c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(writers_[n], 0);
    }
    void write_bytes(int n, const std::string& bytes) {
        ASSERT_EQ(write(writers_[n], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Closing the only writer gives the reader end-of-file, which is what the tests call an
    // unplugged device.
    void unplug(int n) {
        close(writers_[n]);
        writers_[n] = -1;
    }

private:
    TempDir dir_;
    std::vector<int> writers_;
};

// had_records is read_input_pass's own result; buttons is everything the pass sent.
struct Outcome {
    std::vector<Button> buttons;
    bool had_records = false;
};

// Takes every Button already waiting without blocking, stopping at the first empty try_recv.
std::vector<Button> drain(Receiver<Button>& rx) {
    std::vector<Button> out;
    while (auto b = rx.try_recv()) out.push_back(*b);
    return out;
}

// One device (event0) read through the reader's real passes, for one record size.
class InputReaderTest : public ::testing::TestWithParam<std::size_t> {
protected:
    // stderr is captured only to hide the "Opened input device" line; exactly one descriptor must
    // come back before the write end can be connected.
    void SetUp() override {
        testing::internal::CaptureStderr();
        devices_.emplace(open_input_devices(fake_.folder(), size()));
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(devices_->fds.size(), 1u);
        fake_.connect(0);
    }
    std::size_t size() const { return GetParam(); }
    std::string rec(std::uint16_t type, std::uint16_t code, std::int32_t value) const {
        return input_record_bytes(size(), type, code, value);
    }
    // Empty bytes write nothing, so the pass reads only what an earlier write left in the FIFO.
    Outcome feed(const std::string& bytes) {
        if (!bytes.empty()) fake_.write_bytes(0, bytes);
        Outcome o;
        o.had_records = read_input_pass(*devices_, state_, tx_);
        o.buttons = drain(rx_);
        return o;
    }

    FakeDevices fake_{{0}};
    std::optional<InputDevices> devices_;
    InputState state_;
    // tx_ and rx_ refer into channel_, which is declared first and so is built before them.
    std::pair<Sender<Button>, Receiver<Button>> channel_ = make_channel<Button>();
    Sender<Button>& tx_ = channel_.first;
    Receiver<Button>& rx_ = channel_.second;
};

// Test names end in Bytes24 or Bytes16.
INSTANTIATE_TEST_SUITE_P(RecordSizes, InputReaderTest, ::testing::Values(std::size_t{24}, std::size_t{16}),
                         [](const auto& info) { return "Bytes" + std::to_string(info.param); });

TEST_P(InputReaderTest, EveryMappedKeySendsItsButtonOnPressAndRepeatOnly) {
    const struct {
        std::uint16_t code;
        Button button;
    } rows[] = {
        {103, Button::Up},     {108, Button::Down},  {105, Button::Left},   {106, Button::Right},
        {28, Button::A},       {305, Button::A},     {315, Button::Start},  {1, Button::B},
        {304, Button::B},      {308, Button::X},     {307, Button::Y},      {310, Button::L1},
        {311, Button::R1},     {312, Button::L2},    {313, Button::R2},     {314, Button::Select},
        {316, Button::Menu},   {14, Button::Backspace}, {57, Button::Space},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        // Of the values 1, 2, 0, 3 and -1, only 1 and 2 send the button, hence two copies.
        const auto o = feed(rec(KEY, row.code, 1) + rec(KEY, row.code, 2) + rec(KEY, row.code, 0) +
                            rec(KEY, row.code, 3) + rec(KEY, row.code, -1));
        EXPECT_TRUE(o.had_records);
        EXPECT_EQ(o.buttons, (std::vector<Button>{row.button, row.button}));
    }
}

TEST_P(InputReaderTest, UnmappedKeysSendNothing) {
    // Codes absent from the mapping table above, including neighbours of mapped ones and the
    // largest code.
    for (std::uint16_t code : {0, 2, 29, 100, 102, 104, 107, 109, 303, 306, 309, 317, 0x2c0, 0xffff}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(feed(rec(KEY, code, 1) + rec(KEY, code, 2)).buttons, std::vector<Button>{});
    }
}

TEST_P(InputReaderTest, ArrowKeysHoldTheirFlagForAnyNonZeroValue) {
    const struct {
        std::uint16_t code;
        std::atomic<bool> InputState::*flag;
    } rows[] = {{103, &InputState::up_held},
                {105, &InputState::left_held},
                {106, &InputState::right_held},
                {108, &InputState::down_held}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        // Any nonzero value sets the flag and 0 clears it; the sum checks that no other arrow's
        // flag moved.
        for (std::int32_t value : {1, 0, 2, 0, 7, 0}) {
            feed(rec(KEY, row.code, value));
            EXPECT_EQ((state_.*row.flag).load(), value != 0) << value;
            int held = state_.up_held + state_.down_held + state_.left_held + state_.right_held;
            EXPECT_EQ(held, value != 0 ? 1 : 0) << "only its own flag";
        }
    }
}

TEST_P(InputReaderTest, KeyUpPressRepeatRelease) {
    auto o = feed(rec(KEY, 103, 1));
    EXPECT_TRUE(state_.up_held);
    EXPECT_EQ(o.buttons, std::vector<Button>{Button::Up});
    EXPECT_EQ(feed(rec(KEY, 103, 2)).buttons, std::vector<Button>{Button::Up});
    EXPECT_TRUE(feed(rec(KEY, 103, 0)).buttons.empty());
    EXPECT_FALSE(state_.up_held);
}

// Per the rows, a trigger sends for every value above 128, not on a crossing: 100 and 128 send
// nothing, 129 and 200 send, 50 sends nothing, so the left trigger gives two and the right
// trigger, with 255, three. The hat sends only when the value changes to -1 or 1: 0, -1, 0, -1,
// -1, 1 gives Left, Left (the repeated -1 is silent), Right. The odd row starts from the 1 left by
// the earlier hat x row, so the first two 1s are silent, 2 is stored without a button, the next 1
// sends Right, 5 nothing, the first -1 Left, and 0 centres.
TEST_P(InputReaderTest, AxesTriggersAndHat) {
    const struct {
        const char* name;
        std::uint16_t code;
        std::vector<std::int32_t> values;
        std::vector<Button> sent;
    } rows[] = {
        {"stick x", 0, {12000}, {}},
        {"stick y", 1, {-32767}, {}},
        {"left trigger", 2, {100, 128, 129, 200, 50}, {Button::L2, Button::L2}},
        {"right trigger", 5, {100, 128, 129, 200, 50, 255}, {Button::R2, Button::R2, Button::R2}},
        {"trigger negative", 2, {-200, INT_MIN}, {}},
        {"hat x", 16, {0, -1, 0, -1, -1, 1}, {Button::Left, Button::Left, Button::Right}},
        {"hat y", 17, {0, -1, 0, -1, -1, 1}, {Button::Up, Button::Up, Button::Down}},
        {"hat x repeats and odd values", 16, {1, 1, 2, 1, 5, -1, -1, 0}, {Button::Right, Button::Left}},
        {"other axes", 3, {500, -500}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string bytes;
        for (std::int32_t v : row.values) bytes += rec(ABS, row.code, v);
        EXPECT_EQ(feed(bytes).buttons, row.sent);
    }
    // State built up across all rows: stick values from their rows, hat_x from the odd row's final
    // 0, hat_y from its row's final 1.
    EXPECT_EQ(state_.stick_x, 12000);
    EXPECT_EQ(state_.stick_y, -32767);
    EXPECT_EQ(state_.hat_x, 0);  // last row of hat x ended centred
    EXPECT_EQ(state_.hat_y, 1);
}

TEST_P(InputReaderTest, HatSequenceLeavesTheAxisAtItsLastValue) {
    std::string bytes;
    for (std::int32_t v : {0, -1, 0, -1, -1, 1}) bytes += rec(ABS, 16, v);
    EXPECT_EQ(feed(bytes).buttons, (std::vector<Button>{Button::Left, Button::Left, Button::Right}));
    EXPECT_EQ(state_.hat_x, 1);
    // The edge is remembered across reads.
    EXPECT_TRUE(feed(rec(ABS, 16, 1)).buttons.empty());
}

TEST_P(InputReaderTest, ReadShorterThanARecordChangesNothing) {
    const std::string whole = rec(KEY, 28, 1);
    // Lengths of 1 byte, half a record and one byte short: none holds a whole record, so the pass
    // reports false.
    for (std::size_t n : {std::size_t{1}, size() / 2, size() - 1}) {
        const auto o = feed(whole.substr(0, n));
        EXPECT_FALSE(o.had_records) << n;
        EXPECT_TRUE(o.buttons.empty()) << n;
    }
    EXPECT_FALSE(feed("").had_records);  // nothing waiting
}

TEST_P(InputReaderTest, TrailingPartOfARecordIsDroppedNotKept) {
    // 40 bytes: whole records first, the rest dropped.
    std::string bytes;
    while (bytes.size() < 40) bytes += rec(KEY, 304, 1);
    // With 24-byte records 40 bytes hold one record and 16 dropped bytes; with 16-byte records two
    // records and 8 dropped.
    bytes.resize(40);
    EXPECT_EQ(feed(bytes).buttons, std::vector<Button>(40 / size(), Button::B));
    // The rest of the cut record does not join what was dropped.
    const std::string tail = rec(KEY, 304, 1).substr(40 % size());
    // The tail starts at 40 % size, 8 bytes for both sizes, shorter than a record; it would only
    // complete a record if the dropped part had been kept.
    EXPECT_TRUE(feed(tail).buttons.empty());
}

TEST_P(InputReaderTest, AtMostSixteenRecordsPerRead) {
    std::string bytes;
    for (int i = 0; i < 20; ++i) bytes += rec(KEY, 57, 1);
    // A pass reads at most sixteen records (384 bytes for 24-byte records), so twenty take two
    // passes: 16, then the 4 still waiting.
    EXPECT_EQ(feed(bytes).buttons.size(), 16u);
    EXPECT_EQ(feed("").buttons.size(), 4u);
}

TEST_P(InputReaderTest, EveryTypeAndCodeIsHandledWithoutHarm) {
    // Types other than keys and axes change nothing at all.
    for (std::uint16_t type = 0; type < 32; ++type) {
        if (type == KEY || type == ABS) continue;
        // Types 0 to 31 other than keys and axes, codes in steps of 16 with extreme values;
        // afterwards every stick, hat and arrow state must still be zero.
        for (std::uint32_t code = 0; code <= 0x300; code += 16) {
            std::string bytes;
            for (std::int32_t v : {0, 1, 2, -1, 129, INT_MIN, INT_MAX}) bytes += rec(type, code, v);
            ASSERT_TRUE(feed(bytes).buttons.empty()) << type << "/" << code;
        }
    }
    EXPECT_EQ(state_.stick_x + state_.stick_y + state_.hat_x + state_.hat_y, 0);
    EXPECT_FALSE(state_.up_held || state_.down_held || state_.left_held || state_.right_held);
    // Keys and axes of every code: only valid buttons come out.
    for (std::uint16_t type : {KEY, ABS}) {
        for (std::uint32_t code = 0; code <= 0xffff; code += 7) {
            const auto o = feed(rec(type, code, 1) + rec(type, code, INT_MAX) + rec(type, code, INT_MIN));
            // Each code in steps of 7 with values 1, INT_MAX and INT_MIN; every button sent must
            // compare no greater than Button::Start.
            for (Button b : o.buttons) ASSERT_LE(static_cast<int>(b), static_cast<int>(Button::Start));
        }
    }
}

TEST_P(InputReaderTest, GarbageRecordsGiveOnlyValidButtons) {
    std::mt19937 random(42);
    for (int round = 0; round < 500; ++round) {
        // Random lengths from 0 to a full sixteen-record buffer, with a fixed seed so every run
        // feeds the same bytes; had_records must be true exactly when a whole record fits.
        std::string bytes(random() % (16 * size() + 1), '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        const auto o = feed(bytes);
        EXPECT_EQ(o.had_records, bytes.size() >= size());
        for (Button b : o.buttons) ASSERT_LE(static_cast<int>(b), 15);
    }
}

TEST_P(InputReaderTest, AnUnpluggedDeviceStaysQuietAndIsReadAgain) {
    EXPECT_EQ(feed(rec(KEY, 316, 1)).buttons, std::vector<Button>{Button::Menu});
    fake_.unplug(0);
    // With no writer the passes read nothing, yet the descriptor stays in the list, so a new
    // writer is read on the same descriptor.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(feed("").had_records);
    ASSERT_EQ(devices_->fds.size(), 1u);
    // Plugged back (a new writer), its records are read again.
    fake_.connect(0);
    EXPECT_EQ(feed(rec(KEY, 316, 1)).buttons, std::vector<Button>{Button::Menu});
}

TEST_P(InputReaderTest, ASendToAClosedReceiverIsDropped) {
    rx_.close();
    // The closed receiver drops the button, but the axis record in the same read still updates the
    // state.
    EXPECT_TRUE(feed(rec(KEY, 28, 1) + rec(ABS, 0, 99)).had_records);
    EXPECT_EQ(state_.stick_x, 99);
}

// Several devices, the log lines and the loop itself.

TEST(InputReaderDevices, OpensPresentDevicesInNumberOrderAndReadsThemInThatOrder) {
    // Created as 3 then 0, but opened and logged in number order; the buffer is sixteen 24-byte
    // records.
    FakeDevices fake({3, 0});
    testing::internal::CaptureStderr();
    InputDevices devices = open_input_devices(fake.folder(), 24);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Input] Opened input device: " + fake.path(0) + "\n[Input] Opened input device: " +
                  fake.path(3) + "\n");
    ASSERT_EQ(devices.fds.size(), 2u);
    EXPECT_EQ(devices.buffer.size(), 384u);
    fake.connect(0);
    fake.connect(3);
    // Device 3 is written first, yet B from device 0 comes out first: each pass reads devices in
    // the order they were opened.
    fake.write_bytes(3, input_record_bytes(24, KEY, 305, 1));
    fake.write_bytes(0, input_record_bytes(24, KEY, 304, 1));
    auto [tx, rx] = make_channel<Button>();
    InputState state;
    EXPECT_TRUE(read_input_pass(devices, state, tx));
    EXPECT_EQ(drain(rx), (std::vector<Button>{Button::B, Button::A}));
    // One hat edge for all devices: the second device's repeat of -1 is no new press.
    fake.write_bytes(0, input_record_bytes(24, ABS, 17, -1));
    fake.write_bytes(3, input_record_bytes(24, ABS, 17, -1));
    EXPECT_TRUE(read_input_pass(devices, state, tx));
    EXPECT_EQ(drain(rx), std::vector<Button>{Button::Up});
    // An unplugged device does not stop the others.
    fake.unplug(0);
    fake.write_bytes(3, input_record_bytes(24, KEY, 14, 1));
    EXPECT_TRUE(read_input_pass(devices, state, tx));
    EXPECT_EQ(drain(rx), std::vector<Button>{Button::Backspace});
}

TEST(InputReaderDevices, SixteenByteRecordsUseASixteenRecordBuffer) {
    FakeDevices fake({0});
    testing::internal::CaptureStderr();
    InputDevices devices = open_input_devices(fake.folder(), 16);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(devices.buffer.size(), 256u);
}

// Neither "event" nor "event10" counts as a device, so input_reader logs once and returns; having
// taken tx by move, its return leaves the receiver Disconnected, and a use_count of 1 shows it
// kept no copy of the state.
TEST(InputReaderDevices, NoDeviceLogsOnceAndEndsReleasingTheSender) {
    TempDir empty;
    empty.write("event", "not a device name");
    empty.write("event10", "beyond the ten");
    auto [tx, rx] = make_channel<Button>();
    auto state = std::make_shared<InputState>();
    testing::internal::CaptureStderr();
    input_reader(std::move(tx), state, 24, empty.path());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Input] No /dev/input/event* devices found.\n");
    Button b;
    EXPECT_EQ(rx.try_recv(b), RecvStatus::Disconnected);
    EXPECT_EQ(state.use_count(), 1);
}

TEST(InputReaderDevices, TheLoopReadsRecordsThatArriveAfterIdlePasses) {
    FakeDevices fake({0});
    auto [tx, rx] = make_channel<Button>();
    InputState state;
    std::atomic<bool> stop{false};
    testing::internal::CaptureStderr();
    // The lambda holds its own copy of the sender so the channel stays open; only stop ends the
    // loop.
    std::thread reader([&, sender = tx] { run_input_reader(sender, state, 24, fake.folder(), stop); });
    // The FIFO's write end opens once the reader holds the read end.
    int writer = -1;
    // Opening the write end fails until the reader thread has opened the read end, so it is
    // retried up to 500 times, 2 ms apart.
    for (int i = 0; i < 500 && writer < 0; ++i) {
        writer = open(fake.path(0).c_str(), O_WRONLY | O_NONBLOCK);
        if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_GE(writer, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));  // a few idle passes
    const std::string bytes = input_record_bytes(24, KEY, 316, 1) + input_record_bytes(24, ABS, 0, -7);
    ASSERT_EQ(write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    std::vector<Button> got;
    for (int i = 0; i < 500 && got.empty(); ++i) {
        got = drain(rx);
        if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Stop is set only after a button arrived or about a second passed; joining before closing the
    // writer keeps the reader from seeing end-of-file first.
    stop = true;
    reader.join();
    close(writer);
    // stderr was captured before the thread started, so this covers every line the loop logged:
    // only the one device it opened.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Input] Opened input device: " + fake.path(0) + "\n");
    EXPECT_EQ(got, std::vector<Button>{Button::Menu});
    EXPECT_EQ(state.stick_x, -7);
}

}  // namespace
