#include <gtest/gtest.h>

#include "LOL_JSON.h"

namespace {

#define INNER_FIELDS(F, K, N) \
    F(lol::Text, name)        \
    F(std::int32_t, level)
LOL_RECORD(Inner, INNER_FIELDS)

#define SAMPLE_FIELDS(F, K, N)          \
    F(lol::Text, id)                    \
    F(lol::Text, ID)                    \
    F(lol::Text, title)                 \
    F(bool, flag)                       \
    F(std::int32_t, small)              \
    F(std::int64_t, big)                \
    F(float, ratio)                     \
    F(double, exact)                    \
    F(lol::DateTime, when)              \
    F(lol::Any, raw)                    \
    F(lol::Bytes, image)                \
    F(lol::List<std::int32_t>, numbers) \
    F(lol::List<Inner>, inners)         \
    F(lol::Rec<Inner>, inner)           \
    K(double, WinRate, "win_rate")      \
    N(lol::Text, hidden)
LOL_RECORD(Sample, SAMPLE_FIELDS)

using IntMap = lol::Map<std::int32_t, Inner>;
using TextMap = lol::Map<std::string, lol::Text>;

#define MAPS_FIELDS(F, K, N) \
    F(IntMap, byId)          \
    F(TextMap, byName)
LOL_RECORD(Maps, MAPS_FIELDS)

#define NOKEY_FIELDS(F, K, N) F(lol::Text, id)
LOL_RECORD(OnlyLower, NOKEY_FIELDS)

}  // namespace

TEST(ToJson, NoRecordForEmptyNullOrBrokenInput) {
    for (const char* text : {"", "null", " null ", "{", "{\"id\":1} x", "[1,]", "{\"id\":}",
                             "\xEF\xBB\xBF{}", "{'id':1}", "tru"}) {
        EXPECT_FALSE(LOL_JSON::ToJson<Sample>(text)) << text;
    }
    EXPECT_TRUE(LOL_JSON::ToJson<Sample>("  {}  \r\n"));
}

TEST(ToJson, KeysBindExactFirstThenIgnoringCase) {
    auto s = LOL_JSON::ToJson<Sample>(R"({"ID":"upper","id":"lower","TITLE":"t"})");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->ID, "upper");
    EXPECT_EQ(s->id, "lower");
    EXPECT_EQ(s->title, "t");
    auto o = LOL_JSON::ToJson<OnlyLower>(R"({"ID":"x"})");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->id, "x");
}

TEST(ToJson, ExplicitKeyBindsByKeyNotByName) {
    auto s = LOL_JSON::ToJson<Sample>(R"({"WIN_RATE":0.5})");
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(s->WinRate, 0.5);
    s = LOL_JSON::ToJson<Sample>(R"({"WinRate":0.5})");
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(s->WinRate, 0);
}

TEST(ToJson, UnboundMembersAndUnknownKeysAreSkipped) {
    auto s = LOL_JSON::ToJson<Sample>(R"({"hidden":"h","nobody":{"deep":[1,2]},"small":3})");
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->hidden);
    EXPECT_EQ(s->small, 3);
}

TEST(ToJson, NullKeepsConstructorValue) {
    auto s = LOL_JSON::ToJson<Sample>(
        R"({"id":null,"flag":null,"small":null,"when":null,"inner":null,"numbers":null,"raw":null})");
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->id);
    EXPECT_FALSE(s->inner);
    EXPECT_FALSE(s->numbers);
    EXPECT_TRUE(s->raw.isNull());
    EXPECT_EQ(s->when, lol::DateTime{});
}

struct ValueCase {
    const char* json;
    bool ok;
};

class ValueConversion : public ::testing::TestWithParam<ValueCase> {};

// {"small":-1.5} -> small_minus1dot5_fails
std::string ValueCaseName(const testing::TestParamInfo<ValueCase>& info) {
    std::string name;
    for (const char* c = info.param.json; *c; ++c) {
        if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9'))
            name += *c;
        else if (*c == ':' || *c == ',' || *c == ' ')
            name += '_';
        else if (*c == '-')
            name += "minus";
        else if (*c == '.')
            name += "dot";
        else if (*c == '{' && c[1] == '}')
            name += "object";
        else if (*c == '[' && c[1] == ']')
            name += "array";
        else if (*c == '"' && c[1] == '"')
            name += "emptytext", ++c;
    }
    return name + (info.param.ok ? "_reads" : "_fails");
}

TEST_P(ValueConversion, ReadsOrFailsWhole) {
    EXPECT_EQ(LOL_JSON::ToJson<Sample>(GetParam().json).has_value(), GetParam().ok)
        << GetParam().json;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ValueConversion,
    ::testing::Values(
        ValueCase{R"({"small":2147483647})", true}, ValueCase{R"({"small":2147483648})", false},
        ValueCase{R"({"small":-2147483649})", false}, ValueCase{R"({"small":1.5})", false},
        ValueCase{R"({"small":1.0})", false}, ValueCase{R"({"small":"12"})", true},
        ValueCase{R"({"small":"x"})", false}, ValueCase{R"({"small":true})", false},
        ValueCase{R"({"small":{}})", false}, ValueCase{R"({"big":9223372036854775807})", true},
        ValueCase{R"({"big":9223372036854775808})", false}, ValueCase{R"({"ratio":500})", true},
        ValueCase{R"({"exact":"1.25"})", true}, ValueCase{R"({"flag":1})", true},
        ValueCase{R"({"flag":"maybe"})", false}, ValueCase{R"({"id":{}})", false},
        ValueCase{R"({"id":[]})", false}, ValueCase{R"({"inner":"x"})", false},
        ValueCase{R"({"inner":[]})", false}, ValueCase{R"({"numbers":{}})", false},
        ValueCase{R"({"numbers":[1,2.5]})", false}, ValueCase{R"({"numbers":[1,null]})", false},
        ValueCase{R"({"numbers":[1,""]})", false},
        ValueCase{R"({"when":"2022-02-04T10:11:12.345Z"})", true},
        ValueCase{R"({"when":"yesterday"})", false}, ValueCase{R"({"when":""})", true},
        ValueCase{R"({"when":5})", false}, ValueCase{R"({"image":"AAEC"})", true},
        ValueCase{R"({"image":"not base64!"})", false},
        ValueCase{R"({"raw":{"a":[1,{"b":null}]}})", true}),
    ValueCaseName);

TEST(ToJson, NumbersAndBooleansIntoTextKeepTheirJsonText) {
    auto s = LOL_JSON::ToJson<Sample>(R"({"id":12,"ID":true,"title":1.50})");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->id, "12");
    EXPECT_EQ(s->ID, "true");
    EXPECT_EQ(s->title, "1.50");
}

TEST(ToJson, NestedListsRecordsAndBytes) {
    auto s = LOL_JSON::ToJson<Sample>(
        R"({"inners":[{"name":"a","level":1},{"NAME":"b"}],"inner":{"level":7},"numbers":[],"image":"AAEC","big":4294967297})");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->inners);
    ASSERT_EQ(s->inners->size(), 2u);
    EXPECT_EQ((*s->inners)[1].name, "b");
    EXPECT_EQ(s->inner->level, 7);
    EXPECT_TRUE(s->numbers && s->numbers->empty());
    EXPECT_EQ(*s->image, (std::vector<std::uint8_t>{0, 1, 2}));
    EXPECT_EQ(s->big, 4294967297LL);
}

TEST(ToJson, MapKeysBecomeTextOrIntegers) {
    auto m = LOL_JSON::ToJson<Maps>(
        R"({"byId":{"4":{"name":"f"},"14":{}},"byName":{"b":"1","a":null}})");
    ASSERT_TRUE(m);
    ASSERT_TRUE(m->byId->find(4));
    EXPECT_EQ(m->byId->find(4)->name, "f");
    EXPECT_TRUE(m->byId->contains(14));
    EXPECT_FALSE(m->byId->contains(2));
    EXPECT_EQ(m->byName->begin()->first, "b");
    EXPECT_FALSE(LOL_JSON::ToJson<Maps>(R"({"byId":{"x":{}}})"));
}

TEST(ToJson, DepthIsBoundedAt64) {
    auto nested = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
    EXPECT_TRUE(LOL_JSON::ToJson(nested(64)));
    EXPECT_FALSE(LOL_JSON::ToJson(nested(65)));
    std::string deep = R"({"raw":)" + nested(63) + "}";
    EXPECT_TRUE(LOL_JSON::ToJson<Sample>(deep));
    deep = R"({"raw":)" + nested(64) + "}";
    EXPECT_FALSE(LOL_JSON::ToJson<Sample>(deep));
}

TEST(ToJson, TopLevelList) {
    auto l = LOL_JSON::ToJson<std::vector<Inner>>(R"([{"name":"x"},null])");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->size(), 2u);
}

TEST(ToJsonString, CompactDeclarationOrderNullsAndEscapes) {
    Sample s;
    s.id = "a\"b\\c\n\x01中文";
    s.numbers = std::vector<std::int32_t>{};
    s.image = std::vector<std::uint8_t>{0, 1, 2};
    s.exact = 2;
    s.ratio = 0.1f;
    s.raw = *LOL_JSON::ToJson(R"({"k":[1,2.50,"x"]})");
    EXPECT_EQ(LOL_JSON::ToJsonString(s),
              "{\"id\":\"a\\\"b\\\\c\\n\\u0001中文\",\"ID\":null,\"title\":null,\"flag\":false,"
              "\"small\":0,\"big\":0,\"ratio\":0.1,\"exact\":2.0,\"when\":\"0001-01-01T00:00:00\","
              "\"raw\":{\"k\":[1,2.50,\"x\"]},\"image\":\"AAEC\",\"numbers\":[],\"inners\":null,"
              "\"inner\":null,\"win_rate\":0.0}");
}

TEST(ToJsonString, MapsAsObjectsAndRoundTrip) {
    Maps m;
    m.byId.emplace();
    (*m.byId)[14].name = "闪现";
    (*m.byId)[4].level = 1;
    std::string text = LOL_JSON::ToJsonString(m);
    EXPECT_EQ(
        text,
        R"({"byId":{"14":{"name":"闪现","level":0},"4":{"name":null,"level":1}},"byName":null})");
    EXPECT_EQ(LOL_JSON::ToJson<Maps>(text), m);
}
