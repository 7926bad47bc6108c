/*
 * Checks the text helpers used to search markup: ASCII-only case folding, substring search from an
 * offset, reading an attribute value that starts at a given offset, taking the first address of a
 * source-set list, lowercasing across scripts, and collecting leading letters and digits. Each
 * test calls one helper directly with literal input and compares the result with an expected
 * string or position.
 */
#include <gtest/gtest.h>

#include <string>

#include "web_engine/text/html_search.h"
#include "web_engine/text/text_case.h"

namespace {

TEST(FoldAscii, LowersOnlyAsciiCapitalsAtEveryOffset) {
    // Every byte value at every position of a word-sized run and its tail.
    for (int value = 0; value < 256; ++value) {
        for (std::size_t length = 1; length <= 19; ++length) {
            const std::string text(length, static_cast<char>(value));
            // Only the 26 bytes 'A' to 'Z' change, each by +32, so 'A' (65) becomes 'a' (97);
            // every other byte, including the high bytes of multibyte UTF-8, must come back as it
            // was.
            const char want = (value >= 'A' && value <= 'Z') ? static_cast<char>(value + 32) : static_cast<char>(value);
            ASSERT_EQ(fold_ascii(text), std::string(length, want)) << value << " x" << length;
        }
    }
    // Non-ASCII capitals such as Đ and À stay capital, while ASCII letters in tag names, attribute
    // names and attribute values are lowered.
    EXPECT_EQ(fold_ascii("ĐÀ Nẵng <DIV Class=\"X\">"), "ĐÀ nẵng <div class=\"x\">");
}

TEST(HtmlSearch, FindFrom) {
    EXPECT_EQ(find_from("abcabc", "bc"), 1u);
    EXPECT_EQ(find_from("abcabc", "bc", 2), 4u);
    // From offset 5 only "c" is left to scan, so the second "bc" at 4 is not found.
    EXPECT_EQ(find_from("abcabc", "bc", 5), NOT_FOUND);
    // A start past the end of the text gives NOT_FOUND rather than failing.
    EXPECT_EQ(find_from("abc", "x", 10), NOT_FOUND);
    // An empty needle matches at the start offset itself, even when that offset equals the text
    // length.
    EXPECT_EQ(find_from("abc", "", 3), 3u);
}

TEST(HtmlSearch, AttributeValues) {
    struct Case {
        std::string tag;
        std::string key;
        std::string value;
    };
    const Case cases[] = {
        {R"(a href="/x y" class=z)", "href=", "/x y"},
        {R"(a href='/x"y' class=z)", "href=", "/x\"y"},
        {R"(a href=/plain class=z)", "href=", "/plain"},
        {"a href=\xC2\xA0/after-nbsp", "href=", "/after-nbsp"},
        {R"(a href="/never-closed class=z)", "href=", "/never-closed class=z"},
        {R"(a href=)", "href=", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        // The value is read from the offset just past the key; for "a href=/plain class=z" that is
        // 7, and the unquoted value stops at the space before class.
        EXPECT_EQ(attribute_value(c.tag, c.tag.find(c.key) + c.key.size()), c.value);
    }
    EXPECT_EQ(first_source_address(" a.jpg 1x, b.jpg 2x"), "a.jpg");
    EXPECT_EQ(first_source_address("a.jpg, b.jpg 2x"), "a.jpg");
    EXPECT_EQ(first_source_address("a.jpg,,\tb.jpg 2x"), "a.jpg");
    // Commas inside an address are kept. Together with the "a.jpg," cases this means an address
    // runs up to whitespace and loses only its trailing commas.
    EXPECT_EQ(first_source_address("/w_600,h_400/p.jpg 1x, /w_1200/p.jpg 2x"), "/w_600,h_400/p.jpg");
    // Spaces and commas before the first address are skipped.
    EXPECT_EQ(first_source_address(" ,a.jpg 1x"), "a.jpg");
    EXPECT_EQ(first_source_address(", ,\ta.jpg, b.jpg"), "a.jpg");
    // Input made only of separators gives an empty address, the same as empty input.
    EXPECT_EQ(first_source_address(" , ,"), "");
    EXPECT_EQ(first_source_address(""), "");
}

TEST(TextCase, LowersEveryLetterForComparisons) {
    EXPECT_EQ(lower_text("ĐĂNG NHẬP Ưu Ơn ÀÁÂÃÈÉÊÌÍÒÓÔÕÙÚÝ Ỳ Ỹ"), "đăng nhập ưu ơn àáâãèéêìíòóôõùúý ỳ ỹ");
    EXPECT_EQ(lower_text("ΑΒΓ АБВ Ёж"), "αβγ абв ёж");
    // A byte that cannot start valid UTF-8 is replaced by a fixed three-byte sequence, not dropped
    // or copied.
    EXPECT_EQ(lower_text("x\xFFy"), "x\xEF\xBF\xBDy");
    // Capitals of every cased script, including those outside the common blocks.
    EXPECT_EQ(lower_text("ἈΘῆΝΑΙ Ɓ Ǆ Ⅻ Ⓐ Ⴀ Ᏸ \u212A"), "ἀθῆναι ɓ ǆ ⅻ ⓐ ⴀ ᏸ k");
}

TEST(TextCase, LeadingLettersAndDigits) {
    // Spaces, the dash and punctuation are skipped rather than ending the run, so letters and
    // digits from the whole string are joined, returned as UTF-32.
    EXPECT_EQ(leading_letters_digits("Bão số 3 — đổ bộ!", 30), U"Bãosố3đổbộ");
    // The second argument caps how many characters are kept: 'a', 'b' and 'c' fill 3, so 'd' is
    // left out.
    EXPECT_EQ(leading_letters_digits("a-b-c-d", 3), U"abc");
    EXPECT_EQ(leading_letters_digits("--- … ---", 30), U"");
    EXPECT_EQ(leading_letters_digits("東京 2024 Ωμέγα", 30), U"東京2024Ωμέγα");
    // Vowel signs of Thai and Devanagari are letters; combining accents and symbols are not.
    EXPECT_EQ(leading_letters_digits("กิน हिंदी", 30), U"กินहिंदी");
    // ½ and ① are kept as numbers while € and ✓ are not, and the combining accent after e is
    // dropped.
    EXPECT_EQ(leading_letters_digits("e\u0301 ½ € ✓ ①", 30), U"e½①");
}

}  // namespace
