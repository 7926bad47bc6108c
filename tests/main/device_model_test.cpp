/*
 * Checks the device-model helpers. device_is_brick reads a model file and falls back to the
 * TRIMUI_DEVICE variable, simulator_forced reads TRIMUI_SIMULATOR, and fallback_size picks a
 * screen size. ScopedEnv sets each variable for one loop iteration and then puts back what was
 * there before, so one case cannot leak into the next.
 */
#include "main/device_model.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/fake_curl.h"

namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    // The earlier value is read before any change, so the destructor can restore it; a null value
    // means the variable is unset.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // Restores the state seen at construction: the saved text if the variable existed, even when
    // it was empty, and otherwise removes it.
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name passed in must outlive the object; every caller here
    // passes a literal.
    const char* name_;
    std::optional<std::string> old_;
};

// The file alone decides whenever it can be read as UTF-8, even when it lacks the word and the
// variable has it. Matching ignores case and surrounding blanks.
TEST(DeviceIsBrick, FileDecidesWhenReadableElseVariable) {
    TempDir dir;
    struct Case {
        const char* name;
        std::optional<std::string> file;  // none: no model file
        const char* env;
        bool want;
    } cases[] = {
        {"file word with blanks and capitals", std::string("  \n TrimUI BRICK\r\n"), nullptr, true},
        {"file without word ignores variable", std::string("TrimUI Smart Pro"), "brick", false},
        {"empty file", std::string(""), "Brick", false},
        {"kelvin sign lower-cases to k", std::string("BRIC\xE2\x84\xAA"), nullptr, true},
        {"file not utf-8 falls back to variable", std::string("\xFF\xFE brick"), "TRIMUI-BRICK", true},
        {"file not utf-8, no variable", std::string("\xFF brick"), nullptr, false},
        {"no file, variable any case", std::nullopt, "My bRiCk", true},
        {"no file, variable without word", std::nullopt, "smartpro", false},
        {"no file, no variable", std::nullopt, nullptr, false},
    };
    for (const auto& c : cases) {
        // Each case gets its own file name from its index in the array (model-0, model-1, ...), so
        // a case without a file never sees one an earlier case wrote.
        const std::string name = "model-" + std::to_string(&c - cases);
        if (c.file) dir.write(name, *c.file);
        // Declared inside the loop body, so the variable is restored at the end of every
        // iteration.
        ScopedEnv env("TRIMUI_DEVICE", c.env);
        EXPECT_EQ(device_is_brick(dir.file(name)), c.want) << c.name;
    }
}

TEST(DeviceIsBrick, UnreadablePathFallsBackToVariable) {
    TempDir dir;
    ScopedEnv env("TRIMUI_DEVICE", "brick");
    // The folder exists but cannot be read as text, so the answer comes from the variable.
    EXPECT_TRUE(device_is_brick(dir.path()));  // a folder cannot be read as text
}

// Only an exact "1" or "true" in any letter case counts; blanks, other words, empty and unset all
// give false.
TEST(SimulatorForced, OneOrTrueInAnyCase) {
    struct Case {
        const char* value;
        bool want;
    } cases[] = {{"1", true},   {"true", true},   {"TRUE", true}, {"tRuE", true}, {" 1", false},
                 {"1 ", false}, {"true ", false}, {"yes", false}, {"0", false},   {"", false},
                 {nullptr, false}};
    for (const auto& c : cases) {
        ScopedEnv env("TRIMUI_SIMULATOR", c.value);
        EXPECT_EQ(simulator_forced(), c.want) << (c.value ? c.value : "(unset)");
    }
}

TEST(FallbackSize, BrickIsSmaller) {
    EXPECT_EQ(fallback_size(true).width, 1024u);
    EXPECT_EQ(fallback_size(true).height, 768u);
    EXPECT_EQ(fallback_size(false).width, 1280u);
    EXPECT_EQ(fallback_size(false).height, 720u);
}

}  // namespace
