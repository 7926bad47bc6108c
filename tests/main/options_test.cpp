/*
 * Checks how command-line arguments are read. wants_version looks for exact version or help words
 * anywhere in the list. parse_options fills an Options record where value options take the
 * following argument, the last occurrence settles repeats, and unknown words are ignored.
 */
#include "main/options.h"

#include <gtest/gtest.h>

namespace {

// Puts the program name first, so the cases list only the arguments after it.
std::vector<std::string> argv_of(std::vector<std::string> rest) {
    rest.insert(rest.begin(), "nimbra");
    return rest;
}

// Matching is exact and case-sensitive, so "-V", "--Version", "-help" and " -h" do not count. The
// first element is checked like any other argument.
TEST(WantsVersion, AnyExactVersionOrHelpArgumentCounts) {
    struct Case {
        std::vector<std::string> args;
        bool want;
    } cases[] = {
        {{"nimbra", "--version"}, true},
        {{"nimbra", "--tools", "--url", "x", "-h"}, true},
        {{"-v"}, true},  // the program's own name counts too
        {{"nimbra", "--url", "--help"}, true},
        {{"nimbra", "--Version", "-V", "-help", " -h"}, false},
        {{"nimbra"}, false},
    };
    // The last argument is printed on failure to tell the cases apart.
    for (const auto& c : cases) EXPECT_EQ(wants_version(c.args), c.want) << c.args.back();
}

TEST(ParseOptions, ValuesFlagsAndIgnoredArguments) {
    // "--bogus" is skipped without ending parsing, and the earlier "--url a" is overwritten by
    // "--url b".
    Options o = parse_options(argv_of({"--url", "a", "--tools", "--url", "b", "--screenshot", "s.png", "--cursor",
                                       "--downloads", "--check-update", "--fetch-news", "--bogus", "--url"}));
    EXPECT_EQ(o.url, "b");  // last one wins; the trailing "--url" has no value and is ignored
    EXPECT_EQ(o.screenshot, "s.png");
    EXPECT_TRUE(o.tools && o.cursor && o.downloads && o.check_update && o.fetch_news);
    EXPECT_EQ(o.font_scale, std::nullopt);

    Options none = parse_options(argv_of({}));
    EXPECT_FALSE(none.url || none.screenshot || none.font_scale || none.tools || none.cursor || none.downloads ||
                 none.check_update || none.fetch_news);
}

TEST(ParseOptions, ValueIsNeverReadAsAnOption) {
    // An option word right after a value option is taken as that value, not read as a flag.
    Options o = parse_options(argv_of({"--url", "--tools", "--screenshot", "--cursor"}));
    EXPECT_EQ(o.url, "--tools");
    EXPECT_EQ(o.screenshot, "--cursor");
    EXPECT_FALSE(o.tools);
    EXPECT_FALSE(o.cursor);
}

// The last --font-scale decides even when its value fails to parse. A bad value leaves the scale
// unset rather than keeping an earlier good one.
TEST(ParseOptions, FontScaleLastOccurrenceDecides) {
    struct Case {
        std::vector<std::string> args;
        std::optional<float> want;
    } cases[] = {
        {{"--font-scale", "3"}, 3.0f},
        {{"--font-scale", "1.25"}, 1.25f},
        {{"--font-scale", "1.5", "--font-scale", "abc"}, std::nullopt},
        {{"--font-scale", "abc", "--font-scale", "0.5"}, 0.5f},
        {{"--font-scale", "2", "--font-scale"}, 2.0f},  // trailing option without value is ignored
        {{"--font-scale", " 2"}, std::nullopt},
        {{"--font-scale", "2x"}, std::nullopt},
        {{"--font-scale", ""}, std::nullopt},
        {{"--font-scale", "-1e1"}, -10.0f},  // stored unchanged, no bound
        {{"--font-scale", "0x10"}, std::nullopt},
    };
    // A value is kept only if the whole text parses as a decimal or exponent number. A leading
    // space, trailing text, an empty value or hex notation leave it unset.
    for (const auto& c : cases) {
        EXPECT_EQ(parse_options(argv_of(c.args)).font_scale, c.want) << c.args.back();
    }
}

}  // namespace
