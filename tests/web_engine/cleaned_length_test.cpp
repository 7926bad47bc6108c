#include <gtest/gtest.h>

#include <random>
#include <string>

#include "web_engine/text/cleaned_length.h"
#include "web_engine/text/text_utils.h"

namespace {

// The incremental length must always agree with cleaning the whole text, whatever entity
// references, dropped '>' and white space meet at the points where it cuts.
TEST(CleanedLength, AgreesWithCleaningTheWholeText) {
    const std::string tokens[] = {"&nbsp;", " ", "a", "&amp;", "&", ";", ">", "&#32;", "&#x20", "bcdefghijk", "\n",
                                  "ệ", "&nb>sp;", "\xC2\xA0", "&lt;", "&#65;", "&verylongname;", "  \t ", "\xFF", ">>>>>>>>>", "ab c&lt;"};
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        CleanedLength state;
        std::string text;
        const int steps = 1 + static_cast<int>(rng() % 60);
        for (int step = 0; step < steps; ++step) {
            const std::string& token = tokens[rng() % std::size(tokens)];
            text += token;
            note_appended(state, token);
            // The quick answer between full measurements must never call a longer text short.
            const std::size_t limit = rng() % 40;
            ASSERT_EQ(cleaned_longer_than(state, text, limit), clean_text(text).size() > limit) << text << " / " << limit;
            if (rng() % 3 == 0) {
                const std::size_t want = clean_text(text).size();
                ASSERT_EQ(cleaned_length(state, text), want) << text;
                ASSERT_EQ(cleaned_longer_than(state, text, 5), want > 5) << text;
            }
        }
    }
}

}  // namespace
