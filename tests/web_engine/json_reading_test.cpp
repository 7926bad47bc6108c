/*
 * Tests parse_json_bounded, which reads JSON into an nlohmann::json value but keeps only the first
 * MAX_JSON_EVENTS values and leaves out whatever follows, while still requiring the whole text to
 * be valid JSON. An empty optional means the text was rejected. Other tests check that numbers
 * beyond the double range, or with very long text, read as 0, and that deep nesting and duplicate
 * keys are accepted. A death test under an address-space limit checks that a 16 MB number does not
 * need memory in proportion to its length.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/build_kind.h"

#include "web_engine/json_members.h"

namespace {

using json = nlohmann::json;

// "[0,0,…]" holding `values` values in all: the array and values - 1 zeros.
std::string zeros_array(std::size_t values) {
    std::string text = "[";
    // For values = 3 the loop runs for i = 1 and 2 and gives "[0,0]": the array plus two zeros.
    // values = 1 gives "[]".
    for (std::size_t i = 1; i < values; ++i) text += i == 1 ? "0" : ",0";
    return text + "]";
}

TEST(JsonReading, KeepsExactlyTheFirstValuesUpToTheLimit) {
    struct Case {
        std::size_t values;
        std::size_t kept_elements;
    } cases[] = {
        {MAX_JSON_EVENTS - 1, MAX_JSON_EVENTS - 2},
        {MAX_JSON_EVENTS, MAX_JSON_EVENTS - 1},
        {MAX_JSON_EVENTS + 1, MAX_JSON_EVENTS - 1},
        {2 * MAX_JSON_EVENTS, MAX_JSON_EVENTS - 1},
    };
    // The array counts as a value, so MAX - 1 values keep MAX - 2 zeros. From MAX values on, the
    // array stays at MAX - 1 elements however many more follow.
    for (const Case& c : cases) {
        const auto value = parse_json_bounded(zeros_array(c.values));
        ASSERT_TRUE(value) << c.values;
        ASSERT_TRUE(value->is_array());
        EXPECT_EQ(value->size(), c.kept_elements) << c.values;
    }
}

TEST(JsonReading, KeysCountAndAMemberPastTheLimitIsLeftOutWhole) {
    // {"a":[0,…],"b":1,"c":2}: the object, "a", the array and its zeros fill the limit exactly
    // when the zeros number MAX - 3; "b" and "c" then come after it.
    std::string text = R"({"a":[)";
    for (std::size_t i = 0; i < MAX_JSON_EVENTS - 3; ++i) text += i == 0 ? "0" : ",0";
    text += R"(],"b":1,"c":2})";
    const auto value = parse_json_bounded(text);
    ASSERT_TRUE(value);
    // All of "a" is kept, so the limit falls exactly at its closing bracket and neither later key
    // appears, not even with a null value.
    EXPECT_EQ((*value)["a"].size(), MAX_JSON_EVENTS - 3);
    EXPECT_FALSE(value->contains("b"));
    EXPECT_FALSE(value->contains("c"));
}

TEST(JsonReading, TheTextAfterTheLimitMustStillBeJson) {
    const struct {
        const char* tail;
        bool json;
    } cases[] = {
        {"]", true},
        {R"(,[{"a":[1,{}]},"x"]])", true},
        {",]", false},
        {",{]", false},
        {",\"open", false},
        {",[1e400]]", true},
    };
    // MAX + 10 values: the last ten zeros lie past the limit, so each tail below is read only to
    // check that the text is JSON.
    const std::string text = zeros_array(MAX_JSON_EVENTS + 10);
    for (const auto& c : cases) {
        // The final ']' is replaced by the tail. ",]" leaves a trailing comma and is rejected,
        // while ",[1e400]]" closes correctly and still leaves the kept array at MAX - 1 elements.
        const auto value = parse_json_bounded(text.substr(0, text.size() - 1) + c.tail);
        ASSERT_EQ(value.has_value(), c.json) << c.tail;
        if (value) {
            EXPECT_EQ(value->size(), MAX_JSON_EVENTS - 1) << c.tail;
        }
    }
}

TEST(JsonReading, NumbersBeyondTheDoubleRangeReadAsZero) {
    // 400 nines exceed the largest double, about 1.8e308, so this number must read as 0.
    const std::string four_hundred_digits(400, '9');
    struct Case {
        std::string text;
        std::optional<json> want;
    } cases[] = {
        {R"({"points":1e400,"title":"x"})", json{{"points", 0}, {"title", "x"}}},
        {R"([-1E+400, 2, "1e400", 1e-400])", json::array({0, 2, "1e400", 0.0})},
        {"[" + four_hundred_digits + ",\"after\"]", json::array({0, "after"})},
        {R"({"s":"quote \" 1e400","n":[1e400,1e400]})", json{{"s", "quote \" 1e400"}, {"n", {0, 0}}}},
        {"1e400", json(0)},
        // Longer than any real value: read as 0 even within the range.
        {"[1." + std::string(500, '0') + ",2]", json::array({0, 2})},
        {"[-0." + std::string(500, '0') + "1e-5]", json::array({0})},
        // Still not JSON: a broken number or text after it.
        {"[1." + std::string(500, '0') + ".5]", std::nullopt},
        {"[0" + std::string(500, '1') + "]", std::nullopt},
        {"[1e400e5]", std::nullopt},
        {"[1e400x]", std::nullopt},
        {"[1e400,", std::nullopt},
        {"{\"a\":1e400}}", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto value = parse_json_bounded(c.text);
        // An empty expected value means the text must be rejected. Otherwise the parsed tree must
        // equal the expected one exactly, keys and order of array elements included.
        EXPECT_EQ(value, c.want) << c.text;
    }
}

// Caps the address space `room` bytes above what is mapped now.
void leave_room(std::size_t room) {
    // The first field of /proc/self/statm is the program's total size in pages, and 4096-byte
    // pages are assumed: 2000 pages give 8,192,000 bytes. If the file cannot be read, pages stays
    // 0 and the cap becomes room alone.
    unsigned long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    const rlim_t now = static_cast<rlim_t>(pages) * 4096;
    // The soft and hard limits are both set, so an unprivileged process cannot raise the cap again
    // afterwards.
    rlimit limit{now + room, now + room};
    setrlimit(RLIMIT_AS, &limit);
}

// A 16 MB number costs little beside its text: the library never copies it.
TEST(JsonReadingDeathTest, SixteenMegabyteNumberTakesLittleMemory) {
    if (SANITIZED_BUILD) GTEST_SKIP() << "sanitizers reserve the address space themselves";
    if (under_emulator()) GTEST_SKIP() << "the emulator does not pass address-space limits on";
    // The threadsafe style runs the test binary again for the child, so the child builds its own
    // text and only then caps itself.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Sixteen million ones or nines both overflow the double range, so points must read as 0 in
    // either case, with only 8 MB of room, half the number's length.
    for (const std::string digits : {"1", "9"}) {
        SCOPED_TRACE(digits);
        std::string text = R"({"title":"x","points":)";
        text.append(16u << 20, digits[0]);
        text += R"(,"n":[1e400, 3]})";
        // The child exits 0 only when the parse gives the expected value; a wrong value exits 1
        // and an allocation beyond the cap ends the child, and both fail the expectation.
        EXPECT_EXIT(
            {
                leave_room(8u << 20);
                const auto value = parse_json_bounded(text);
                std::exit(value == json{{"title", "x"}, {"points", 0}, {"n", {0, 3}}} ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

TEST(JsonReading, DeepNestingAndDuplicateMembersAreRead) {
    // Two hundred thousand nested arrays must still parse, and the result must be an array.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    const auto value = parse_json_bounded(deep);
    ASSERT_TRUE(value);
    EXPECT_TRUE(value->is_array());
    // The later "a" replaces the earlier one, and the rest of the object is unaffected.
    EXPECT_EQ(parse_json_bounded(R"({"a":1,"b":[{"c":[]}],"a":2})"), json::parse(R"({"a":2,"b":[{"c":[]}]})"));
}

}  // namespace
