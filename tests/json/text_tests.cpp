// The link's text helpers: the one UTF-8 reading behind every conversion,
// and the percent-encoding of path segments and form values.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "text/PercentEncode.h"
#include "text/Utf.h"

namespace {

const std::string kBad = "\xEF\xBF\xBD";  // U+FFFD

std::string Valid(const std::string& bytes) {
    return lol::ValidUtf8(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

TEST(Utf8, EveryByteThatDoesNotFitBecomesOneReplacementInBothConversions) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string valid;
    } cases[] = {
        {"ascii_and_chinese", "a中b", "a中b"},
        {"four_byte", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"stray_continuation", "a\x80z", "a" + kBad + "z"},
        {"overlong_slash", "\xC0\xAF", kBad + kBad},
        {"surrogate_half", "\xED\xA0\x80", kBad + kBad + kBad},
        {"past_u10ffff", "\xF4\x90\x80\x80", kBad + kBad + kBad + kBad},
        {"cut_short_at_end", "x\xE4\xB8", "x" + kBad + kBad},
        {"broken_in_the_middle",
         "\xE4"
         "a",
         kBad + "a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Valid(c.bytes), c.valid) << c.name;
        // The UTF-16 road reads the same: back to UTF-8 it is the valid text.
        EXPECT_EQ(lol::Utf16ToUtf8(lol::Utf8ToUtf16(c.bytes)), c.valid) << c.name;
    }
    EXPECT_EQ(lol::Utf8ToUtf16("a中\xF0\x9F\x98\x80"), std::u16string(u"a中\U0001F600"));
}

TEST(PercentEncode, PathSegmentsAndFormValues) {
    struct Case {
        std::string text;
        std::string segment;
        std::string form;
    } cases[] = {
        {"8443", "8443", "8443"},
        {"", "", ""},
        {"80/../x", "80%2F..%2Fx", "80%2f..%2fx"},
        {"a b~", "a%20b~", "a+b%7e"},
        {"x?y#z&w=1", "x%3Fy%23z%26w%3D1", "x%3fy%23z%26w%3d1"},
        {"(!*)", "%28%21%2A%29", "(!*)"},
        {"中", "%E4%B8%AD", "%e4%b8%ad"},
        {std::string("\0%", 2), "%00%25", "%00%25"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lol::PercentEncode(c.text, lol::kPathSegment), c.segment) << c.text;
        EXPECT_EQ(lol::PercentEncode(c.text, lol::kFormValue), c.form) << c.text;
    }
}
