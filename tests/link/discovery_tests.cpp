// Cutting values out of texts between two markers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/LinkError.h"
#include "ops/LCUAPI_Discovery.h"
#include "platform/Win32Api.h"

namespace {

struct Cut {
    const char* name;
    std::string text, start, end, value;
};

const Cut kCuts[] = {
    {"port", "\"x.exe\" \"--app-port=51234\" \"--remoting-auth-token=abc\"", "--app-port=", "\"",
     "51234"},
    {"token", "\"--app-port=1\" \"--remoting-auth-token=a-B_9\" \"--app-pid=2\"",
     "--remoting-auth-token=", "\"", "a-B_9"},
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

void PrintTo(const Cut& c, std::ostream* os) {
    *os << c.name;
}

class GetValueCuts : public testing::TestWithParam<Cut> {};

TEST_P(GetValueCuts, Value) {
    const Cut& c = GetParam();
    EXPECT_EQ(LCUAPI::GetValue(c.text, c.start, c.end), c.value);
}

INSTANTIATE_TEST_SUITE_P(Table, GetValueCuts, testing::ValuesIn(kCuts),
                         [](const testing::TestParamInfo<Cut>& info) {
                             return std::string(info.param.name);
                         });

TEST(GetValue, AMarkerThatIsNoValidExpressionFails) {
    EXPECT_THROW(LCUAPI::GetValue("a+b", "+", "b"), LinkError);
    EXPECT_THROW(LCUAPI::GetValue("a[b", "a", "["), LinkError);
}

}  // namespace

namespace {

// The client's port and token out of a command line as this platform hands
// it over: every argument comes back exactly as the client was given it.
struct ArgsCase {
    const char* name;
    std::vector<std::string> argv;
    std::optional<std::pair<std::string, std::string>> found;  // port, token
};

const ArgsCase kArgs[] = {
    {"plain",
     {"/x/LeagueClientUx", "--app-port=51234", "--remoting-auth-token=AbC_9"},
     {{"51234", "AbC_9"}}},
    {"quote_in_token",
     {"LeagueClientUx", "--remoting-auth-token=a\"b", "--app-port=1"},
     {{"1", "a\"b"}}},
    {"token_ends_in_backslash",
     {"LeagueClientUx", "--app-port=2", "--remoting-auth-token=tok\\"},
     {{"2", "tok\\"}}},
    {"backslashes_before_quote",
     {"C:\\Riot Games\\LeagueClientUx.exe", "--app-port=3", "--remoting-auth-token=a\\\\\"b\\\\"},
     {{"3", "a\\\\\"b\\\\"}}},
    {"spaces_and_chinese",
     {"LeagueClientUx", "--app-port=4", "--remoting-auth-token=令牌 中文 x"},
     {{"4", "令牌 中文 x"}}},
    {"first_of_each_wins",
     {"L", "--app-port=5", "--remoting-auth-token=t1", "--app-port=6", "--remoting-auth-token=t2"},
     {{"5", "t1"}}},
    {"no_arguments", {"LeagueClientUx"}, std::nullopt},
    {"no_token", {"LeagueClientUx", "--app-port=7"}, std::nullopt},
    {"empty_port", {"LeagueClientUx", "--app-port=", "--remoting-auth-token=t"}, std::nullopt},
    {"marker_inside_another_argument",
     {"L", "--x=--app-port=8", "--remoting-auth-token=t"},
     std::nullopt},
};

class ClientArgs : public testing::TestWithParam<ArgsCase> {};

TEST_P(ClientArgs, ComeBackExactly) {
    const std::string line = Win32Api::QuoteCommandLine(GetParam().argv);
    auto found = LCUAPI::ReadClientArguments(line);
    ASSERT_EQ(found.has_value(), GetParam().found.has_value()) << line;
    if (found) {
        EXPECT_EQ(found->port, GetParam().found->first) << line;
        EXPECT_EQ(found->token, GetParam().found->second) << line;
    }
}
INSTANTIATE_TEST_SUITE_P(Lines, ClientArgs, testing::ValuesIn(kArgs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClientArgs, AWindowsCommandLineAsItComes) {
    auto found = LCUAPI::ReadClientArguments(
        "\"C:\\Riot Games\\League of Legends\\LeagueClientUx.exe\" \"--riotclient-auth-token=x\" "
        "\"--app-port=51234\" \"--remoting-auth-token=a\\\"b\\\\\" --locale=zh_CN");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->port, "51234");
    EXPECT_EQ(found->token, "a\"b\\");
}

}  // namespace
