#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "gzip_bytes.h"
#include "support/processor_time.h"
#include "web_engine/text/text_utils.h"
#include "base/utf8.h"

namespace {

struct Case {
    std::string input;
    std::string expected;
};

TEST(CleanText, MarkupEntitiesAndSpace) {
    const Case cases[] = {
        {"  a&nbsp;&nbsp;b  ", "a b"},
        {"x &gt; y", "x > y"},
        {"x > y", "x y"},
        {"&#65;&#x42;&#X43;&#+68;", "ABCD"},
        {"&#-1; and &#xD800; and &#x; and &#;", "&#-1; and &#xD800; and &#x; and &#;"},
        {"&#x110000; &#4294967296; &#x10FFFF;", "&#x110000; &#4294967296; \xF4\x8F\xBF\xBF"},
        {"&zzz; and &; and a final &", "&zzz; and &; and a final &"},
        {"&verylongentity;", "&verylongentity;"},
        // A ten-byte name is still read; an '&' inside an over-long name is not rescanned.
        {"&abcdefghij; &abcdefghijk&amp;", "&abcdefghij; &abcdefghijk&"},
        {"&abcdefghi&amp;x", "&abcdefghi&amp;x"},
        {"AT&T &amp; co", "AT&T &amp; co"},
        {"<![CDATA[<b>x</b>]]>", "x"},
        {"a<![CDATA[ b ]]>c<![CDATA[ d", "a b c d"},
        {"a <b", "a"},
        {"<p>Hà&nbsp;<i>Nội</i></p>", "Hà Nội"},
        {"&lt;b&gt;bold&lt;/b&gt;", "<b>bold</b>"},
        {"&Amp; &Acirc;&ecirc;&Ocirc; &ldquo;q&rdquo; &lsquo;s&rsquo;", "&Amp; ÂêÔ \"q\" 's'"},
        {"&hellip;&mdash;&ndash;&bull;&copy;&Yacute;&yacute;", "…—–•©Ýý"},
        {"a\t\r\n\xC2\xA0\xE3\x80\x80\xE2\x80\xAF b\xC2\x85", "a b"},
        // Wide spaces share lead bytes with letters (Vietnamese ệ) and with non-spaces (U+200B).
        {"ệ\xE1\x9A\x80ệ\xE2\x81\x9Fx\xE2\x80\xA8y\xE2\x80\x8Az", "ệ ệ x y z"},
        {"a\xE2\x80\x8B b\xE1\xBB\x87\xE2\x80\x8B", "a\xE2\x80\x8B b\xE1\xBB\x87\xE2\x80\x8B"},
        {"0123456>789abcdef<tag longer than eight bytes>ghij>klmnopq", "0123456789abcdefghijklmnopq"},
        {"tail &", "tail &"},
        {"cut &amp", "cut &amp"},
        {"&#65536;&#x10000;&#1;x", "\U00010000\U00010000\x01x"},
        // Ten bytes is the longest name read, numbers included; eleven is not read.
        {"&#000065; &#000000065; &#0000000065;", "A A &#0000000065;"},
        {"&#x+41;&#X+0043; &#+x41; &#x-41; &#x 41;", "AC &#+x41; &#x-41; &#x 41;"},
        {"&#55296; &#57343;&#57344; &#1114112; &#1114111;",
         "&#55296; &#57343;\xEE\x80\x80 &#1114112; \xF4\x8F\xBF\xBF"},
        {"&#65;&#65", "A&#65"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(clean_text(c.input), c.expected) << c.input;
}

TEST(CleanText, EveryNamedReferenceOfHtml) {
    const std::pair<std::string, std::string> known[] = {
        {"lt", "<"},         {"gt", ">"},         {"amp", "&"},        {"quot", "\""},      {"apos", "'"},
        {"nbsp", " "},       {"bull", "•"},       {"copy", "©"},       {"hellip", "…"},     {"mdash", "—"},
        {"ndash", "–"},      {"lsquo", "'"},      {"rsquo", "'"},      {"ldquo", "\""},     {"rdquo", "\""},
        {"acirc", "â"},      {"ecirc", "ê"},      {"ocirc", "ô"},      {"Acirc", "Â"},      {"Ecirc", "Ê"},
        {"Ocirc", "Ô"},      {"agrave", "à"},     {"aacute", "á"},     {"atilde", "ã"},     {"egrave", "è"},
        {"eacute", "é"},     {"igrave", "ì"},     {"iacute", "í"},     {"ograve", "ò"},     {"oacute", "ó"},
        {"otilde", "õ"},     {"ugrave", "ù"},     {"uacute", "ú"},     {"yacute", "ý"},     {"Agrave", "À"},
        {"Aacute", "Á"},     {"Atilde", "Ã"},     {"Egrave", "È"},     {"Eacute", "É"},     {"Igrave", "Ì"},
        {"Iacute", "Í"},     {"Ograve", "Ò"},     {"Oacute", "Ó"},     {"Otilde", "Õ"},     {"Ugrave", "Ù"},
        {"Uacute", "Ú"},     {"Yacute", "Ý"},
    };
    for (const auto& [name, character] : known) {
        // Between letters, so that the no-break space shows as the plain space it becomes.
        EXPECT_EQ(clean_text("x&" + name + ";y"), "x" + character + "y") << name;
    }
    // The rest of HTML's table, as seen on real pages, long names and two characters included.
    const std::pair<std::string, std::string> html[] = {
        {"times", "×"},          {"ensp", " "},           {"thinsp", " "},          {"euro", "€"},
        {"laquo", "«"},          {"raquo", "»"},          {"ntilde", "ñ"},          {"Yuml", "Ÿ"},
        {"zwnj", "\u200C"},      {"shy", "\u00AD"},       {"LT", "<"},              {"AMP", "&"},
        {"varepsilon", "ϵ"},     {"NotSubsetEqual", "⊈"}, {"nGt", "≫\u20D2"},      {"nLt", "≪\u20D2"},
        {"CounterClockwiseContourIntegral", "∳"},
    };
    for (const auto& [name, character] : html) {
        EXPECT_EQ(clean_text("x&" + name + ";y"), "x" + character + "y") << name;
    }
    // A reference that decodes longer than itself, first in the text and again later.
    EXPECT_EQ(clean_text("&nGt;a&nGt;&lt;"), "≫\u20D2a≫\u20D2<");
    // Capitalised forms that are not names of their own, and an unknown long name, stay as text;
    // the ten-byte limit still holds for everything else.
    for (const std::string text : {"x&Amp;y", "x&NBSP;y", "x&Hellip;y", "x&ecIrc;y", "x&Quot;y",
                                   "x&NotSubsetEqualX;y", "&notsubsetequal;", "&abcdefghij&lt;"}) {
        EXPECT_EQ(clean_text(text), text) << text;
    }
}

TEST(CleanText, KeepsInvalidBytesAndNeverCrashesOnBrokenInput) {
    EXPECT_EQ(clean_text("a\xFF  b\xE1"), "a\xFF b\xE1");
    const std::string many_lt(10 * 1024 * 1024, '<');
    EXPECT_EQ(clean_text(many_lt), "");
    EXPECT_EQ(clean_text(std::string(1 << 20, '&')), std::string(1 << 20, '&'));
    EXPECT_EQ(clean_text(std::string(1 << 20, '>')), "");
}

// Decoded as a browser decodes an attribute value before it reads the address.
TEST(AttributeAddress, ReferencesDecodedOnceAsHtmlDoes) {
    const Case cases[] = {
        {"https://c.vn/a.jpg?w=1200&amp;h=0&amp;s=x9", "https://c.vn/a.jpg?w=1200&h=0&s=x9"},
        {"?a=1&#38;b=2&#x26;c=3&#X26;d=4&#038;e", "?a=1&b=2&c=3&d=4&e"},
        {"?a=1&amp;amp;b=2", "?a=1&amp;b=2"},
        // An '&' that starts no reference stays, and never hides the next one.
        {"?a=1&b=2&amp;c=3", "?a=1&b=2&c=3"},
        {"AT&T & co&", "AT&T & co&"},
        {"&zzz;&;&#;&#x;&#", "&zzz;&;&#;&#x;&#"},
        {"&Hà", "&Hà"},
        // Without ';' only the older names count, and not before '=', a letter or a digit.
        {"?x=1&copy=2&reg1&not&amp", "?x=1&copy=2&reg1¬&"},
        {"&amp x&lt/&gt", "& x</>"},
        {"&notit; &ampx; &AMP; &Amp;", "&notit; &ampx; & &Amp;"},
        {"&NotSubsetEqual; &nGt; &fjlig;", "⊈ ≫⃒ fj"},
        // Numbers need no ';'; what is no character becomes U+FFFD; 128-159 are Windows-1252's.
        {"&#65&#x42x&#0067;", "ABxC"},
        {"&#0;&#xD800;&#x110000;&#99999999999999999999;", "����"},
        {"&#128;&#x99;&#x81;", "€™\xC2\x81"},
        {"&#+65; &#-65;", "&#+65; &#-65;"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(attribute_address(c.input), c.expected) << c.input;
}

TEST(StripScriptsStyles, RemovesBlocksIgnoringCase) {
    const Case cases[] = {
        {"a<SCRIPT>x</Script>b<style>y", "ab"},
        {"1<script src=x></script>2<STYLE type=t>p{}</STYLE>3", "123"},
        {"<scripts>x</script>k<styles>q</style>", "k"},
        {"a<scr b</script>c", "a<scr b</script>c"},
        {"é<script>ệ</script>ô", "éô"},
        {"no markup", "no markup"},
        {"x<script>", "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(strip_scripts_styles(c.input), c.expected) << c.input;
}

TEST(StripScriptsStyles, ManyScriptsWithoutStyleStayLinear) {
    std::string page;
    for (int i = 0; i < 100000; ++i) page += "<p>t</p><script>s</script>";
    const auto start = thread_processor_time();
    const std::string out = strip_scripts_styles(page);
    const auto elapsed = thread_processor_time() - start;
    EXPECT_EQ(out.size(), 100000u * 8);
    EXPECT_LT(elapsed, std::chrono::seconds(3));  // a quadratic scan takes minutes here
}

TEST(XmlTagText, ReadsFirstElement) {
    struct XmlCase {
        std::string item, tag;
        std::optional<std::string> expected;
    };
    const XmlCase cases[] = {
        {"<title>A &amp; B</title>", "title", "A & B"},
        {"<link/>", "link", std::nullopt},
        {"<description><![CDATA[<p>Hi</p>]]></description>", "description", "Hi"},
        {"<source url=\"x\">VnE</source>", "source", "VnE"},
        {"<pubDate>1</pubDate><pubDate>2</pubDate>", "pubDate", "1"},
        {"<TITLE>x</TITLE>", "title", std::nullopt},
        {"<title>open", "title", std::nullopt},
        {"<title attr", "title", std::nullopt},
        {"<title></title>", "title", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(xml_tag_text(c.item, c.tag), c.expected) << c.item;
}

// The URL rules: blanks and C0 controls go at the ends, tabs and line breaks anywhere; nothing
// else (a blank, a vertical tab or form feed, DEL or a no-break space inside) is touched.
TEST(AddressText, CutsBlanksAtTheEndsAndBreaksInside) {
    const Case cases[] = {
        {" https://a.vn/x-1.jpeg ", "https://a.vn/x-1.jpeg"},
        {std::string("\0\x01\x1F\t\n\r\f /p\x1F\0", 12), "/p"},
        {"/p\x1F\x7F", "/p\x1F\x7F"},
        {"https://a.vn/\tb\nc\r\nd", "https://a.vn/bcd"},
        {"https://a.vn/b c\vd\fe\x7F\xC2\xA0", "https://a.vn/b c\vd\fe\x7F\xC2\xA0"},
        {" \t\r\n ", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(address_text(c.input), c.expected) << c.input;
}

TEST(UrlCoding, DecodeAndEncode) {
    const Case decodes[] = {
        {"a+b%20c%zz%4", "a b c"},
        {"%E1%BB%87", "ệ"},
        {"%FF", "\xEF\xBF\xBD"},
        {"%+4x", "\x04x"},
        {"%+41", "\x04" "1"},
        {"%", ""},
        {"%é1x", "x"},
        {"50%25", "50%"},
        {"%2", ""},
    };
    for (const auto& c : decodes) EXPECT_EQ(url_decode(c.input), c.expected) << c.input;
    const Case encodes[] = {
        {"Hà Nội", "H%C3%A0+N%E1%BB%99i"},
        {"a-b.c_d~e", "a-b.c_d~e"},
        {"a&b=c/d?", "a%26b%3Dc%2Fd%3F"},
        {"AZaz09 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
         "AZaz09+%21%22%23%24%25%26%27%28%29%2A%2B%2C-.%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E_%60%7B%7C%7D~"},
        {std::string("\0\t\n\x7F\x80\xFF", 6), "%00%09%0A%7F%80%FF"},
        {"", ""},
    };
    for (const auto& c : encodes) EXPECT_EQ(url_encode(c.input), c.expected) << c.input;
    EXPECT_EQ(url_decode(url_encode("Tin tức & thể thao 100%")), "Tin tức & thể thao 100%");
}

TEST(ResolveUrl, Cases) {
    struct UrlCase {
        std::string href, base, expected;
    };
    const UrlCase cases[] = {
        // Relative references as a browser resolves them: the base's folder, "./" and "../".
        {"img.jpg", "https://x/a/page.html", "https://x/a/img.jpg"},
        {"../icdn/x.jpg", "https://x/news/2024/story.html", "https://x/news/icdn/x.jpg"},
        {"./b/../c/./d.png?w=1#f", "https://x/a/", "https://x/a/c/d.png?w=1#f"},
        {"../../../up", "https://x/a/b", "https://x/up"},
        {"..", "https://x/a/b/c", "https://x/a/"},
        {"img.jpg", "https://x", "https://x/img.jpg"},
        {"img.jpg", "https://x?q=1#t", "https://x/img.jpg"},
        {"img.jpg", "https://x/a/p?next=/b/c#t", "https://x/a/img.jpg"},
        {"?page=2", "https://x/a/list?page=1#top", "https://x/a/list?page=2"},
        {"#part", "https://x/a/p#old", "https://x/a/p#part"},
        {"", "https://x/a/p?q#old", "https://x/a/p?q"},
        {"p", "https://a///", "https://a///p"},
        {"mailto:a@b.vn", "https://x/a/", "mailto:a@b.vn"},
        {"HTTP://o/p", "https://a/", "HTTP://o/p"},
        {"/x", "https://a/b", "https://a/x"},
        {"/x", "https://a", "https://a/x"},
        {"//cdn/x", "anything", "https://cdn/x"},
        {"http://o/p", "https://a/", "http://o/p"},
        {"/x", "no-scheme/path", "no-scheme/path/x"},
        {"//", "https://a", "https://"},
        {"///y", "https://a/", "https:///y"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve_url(c.href, c.base), c.expected) << c.href << " " << c.base;
}

TEST(BodyText, GzipAndFallbacks) {
    const std::string page = "<html>Tiếng Việt " + std::string(5000, 'x') + "</html>";
    const std::string packed = gzip_bytes(page);
    ASSERT_EQ(static_cast<unsigned char>(packed[0]), 0x1F);
    EXPECT_EQ(body_text(packed), page);

    const std::string cut = packed.substr(0, packed.size() / 2);
    EXPECT_EQ(body_text(cut), to_valid_utf8(cut));
    std::string damaged = packed;
    damaged[damaged.size() - 3] ^= 0x55;  // the length/checksum trailer no longer matches
    EXPECT_EQ(body_text(damaged), to_valid_utf8(damaged));

    EXPECT_EQ(body_text("plain \xFF text"), "plain \xEF\xBF\xBD text");
    EXPECT_EQ(body_text("\x1F"), "\x1F");
    EXPECT_EQ(body_text(gzip_bytes("")), "");
    EXPECT_EQ(body_text(gzip_bytes("bad \xC3")), "bad \xEF\xBF\xBD");
    // Giving the output up changes nothing in the text.
    for (const std::string& raw : {packed, cut, damaged, std::string("plain \xFF text"), std::string("\x1F")}) {
        EXPECT_EQ(take_body_text(raw), body_text(raw));
    }
}

TEST(BodyText, StopsUnpackingAtTheLimitOnACharacterBoundary) {
    constexpr std::size_t limit = 16u << 20;
    // A bomb: 40 MB of the same page line packs into a few tens of kilobytes.
    std::string page = "<p>Tiếng Việt có dấu ệ</p>\n";
    while (page.size() < 20u << 20) page += page;
    const std::string unpacked = body_text(gzip_bytes(page, Z_BEST_SPEED));
    ASSERT_LE(unpacked.size(), limit);
    EXPECT_GT(unpacked.size(), limit - 4);
    EXPECT_TRUE(page.starts_with(unpacked));  // cut, not replaced by the raw bytes
    EXPECT_TRUE(is_valid_utf8(unpacked));

    // A plain answer cut at the limit inside a character drops that character.
    for (const std::string tail : {"\xE1\xBB", "\xE1", "\xF0\x9F\x98", "\xC3"}) {
        std::string raw(limit - tail.size(), 'a');
        raw += tail;
        EXPECT_TRUE(body_text(raw) == std::string(limit - tail.size(), 'a')) << tail.size();
    }
    std::string whole(limit - 3, 'a');
    whole += "ệ";
    EXPECT_TRUE(body_text(whole) == whole);

    // Noise gains two bytes for every byte it replaces; the text stays within the limit.
    std::string noise(limit, '\xFF');
    for (std::size_t i = 0; i < noise.size(); i += 3) noise[i] = 'n';
    const std::string repaired = body_text(noise);
    EXPECT_LE(repaired.size(), limit);
    EXPECT_GT(repaired.size(), limit - 3);
    EXPECT_TRUE(repaired.starts_with("n\xEF\xBF\xBD\xEF\xBF\xBDn"));
    EXPECT_TRUE(is_valid_utf8(repaired));
}

TEST(FormatFileSize, Thresholds) {
    const std::pair<std::uint64_t, std::string> cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {(1ULL << 20) - 1, "1024.0 KB"},
        {1ULL << 20, "1.0 MB"},
        {5 * (1ULL << 20) + (1ULL << 19), "5.5 MB"},
        {1ULL << 30, "1.00 GB"},
        {3 * (1ULL << 30) + (1ULL << 28), "3.25 GB"},
        {UINT64_MAX, "17179869184.00 GB"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(format_file_size(n), text) << n;
}

}  // namespace
