// Cutting values out of texts between two markers.
#include <gtest/gtest.h>

#include "ops/LCUAPI_Discovery.h"
#include "core/LinkError.h"

namespace {

struct Cut {
    const char* name;
    std::string text, start, end, value;
};

const Cut kCuts[] = {
    {"port", "\"x.exe\" \"--app-port=51234\" \"--remoting-auth-token=abc\"", "--app-port=", "\"", "51234"},
    {"token", "\"--app-port=1\" \"--remoting-auth-token=a-B_9\" \"--app-pid=2\"", "--remoting-auth-token=", "\"",
     "a-B_9"},
    {"start_absent", "\"--app-pid=1\"", "--app-port=", "\"", ""},
    {"no_end_after_start", "\"x\" --app-port=123", "--app-port=", "\"", ""},
    {"end_right_after_start", "\"--app-port=\" \"next\"", "--app-port=", "\"", ""},
    {"across_line_breaks", "k=ab\r\ncd\n;", "k=", ";", "ab\r\ncd\n"},
    {"first_start_wins", "k=1;k=2;", "k=", ";", "1"},
    {"shortest", "k=1;2;3;", "k=", ";", "1"},
    {"end_before_start_ignored", ";;k=7;", "k=", ";", "7"},
    {"multi_char_end", "<a>x</a><a>y</a>", "<a>", "</a>", "x"},
    {"non_ascii", "名字=小明;", "名字=", ";", "小明"},
    {"empty_text", "", "k=", ";", ""},
    // The markers are expression syntax, not literals.
    {"dot_matches_any", "abc=5;", "a.c=", ";", "5"},
    {"class_in_start", "id7=x;", "id[0-9]=", ";", "x"},
    {"escape_in_end", "v=ab3c", "v=", "\\d", "ab"},
    {"anchor_in_end_multiline", "v=one\ntwo", "v=", "$", "one"},
    {"alternation_in_end", "v=a,b;c", "v=", ";|,", "a"},
    {"alternation_in_start", "bc=1;", "a|bc=", ";", "1"},
    {"optional_start_not_literal", "v=1;", "v?=", ";", "1"},
    // A start marker of varying length: the value begins where the earliest
    // match of it ends, as a look-behind of any length finds it.
    {"varying_start_ends_earliest", "aab;", "a+", ";", "ab"},
    {"varying_alternation_ends_earliest", "abc;", "b|abc", ";", "c"},
    {"varying_start_without_end", "aab", "a+", ";", ""},
};

void PrintTo(const Cut& c, std::ostream* os) { *os << c.name; }

class GetValueCuts : public testing::TestWithParam<Cut> {};

TEST_P(GetValueCuts, Value) {
    const Cut& c = GetParam();
    EXPECT_EQ(LCUAPI::GetValue(c.text, c.start, c.end), c.value);
}

INSTANTIATE_TEST_SUITE_P(Table, GetValueCuts, testing::ValuesIn(kCuts),
                         [](const testing::TestParamInfo<Cut>& info) { return std::string(info.param.name); });

TEST(GetValue, AMarkerThatIsNoValidExpressionFails) {
    EXPECT_THROW(LCUAPI::GetValue("a+b", "+", "b"), LinkError);
    EXPECT_THROW(LCUAPI::GetValue("a[b", "a", "["), LinkError);
}

}  // namespace
