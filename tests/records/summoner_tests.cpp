// Summoners, chat conversations and messages, and the rune page that is
// written back to the client.
#include <gtest/gtest.h>

#include "ReadCases.h"
#include "records/Summoner.h"

namespace {

// Reads summoners, collection backdrops, conversations, messages and rune pages from JSON, and for
// rune pages also checks the text written back. Most tests pass a table of inputs to RunReadCases,
// with a check for each result worth examining. The rune page test keeps its own table, because it
// runs read, write and second read in turn and compares the written text exactly. Ids are tried
// beyond 32 bits, and 32-bit members are shown to reject what they cannot hold instead of cutting
// it down.
TEST(SummonerRecords, Summoner) {
    RunReadCases<SummonersRootobject>({
        {"key in other letter case binds", R"({"SummonerId":76838801,"DISPLAYNAME":"Laraka"})",
         true,
         [](const SummonersRootobject& s) {
             EXPECT_EQ(s.summonerId, 76838801);
             EXPECT_EQ(s.displayName, "Laraka");
         }},
        {"id beyond 32 bits is held whole",
         R"({"summonerId":2970000000001,"accountId":-2970000000001})", true,
         [](const SummonersRootobject& s) {
             // The negative accountId shows that the sign survives along with the full width; a
             // cut to 32 bits would change both values.
             EXPECT_EQ(s.summonerId, 2970000000001);
             EXPECT_EQ(s.accountId, -2970000000001);
         }},
        {"nulls leave initial values", R"({"summonerId":null,"puuid":null,"rerollPoints":null})",
         true, [](const SummonersRootobject& s) { EXPECT_EQ(s, SummonersRootobject{}); }},
        {"fraction in a 32-bit field fails", R"({"summonerId":1,"summonerLevel":30.5})", false},
        {"number beyond 32 bits in a 32-bit field fails", R"({"profileIconId":4294967296})", false},
        {"nested record that is no object fails", R"({"rerollPoints":[1]})", false},
    });
}

TEST(SummonerRecords, CollectionsBackdrop) {
    RunReadCases<PlayerInfoRootobject>({
        {"profile icon",
         R"({"accountId":1,"backdropType":"specified","profileIconId":4569,"summonerId":5000000000})",
         true,
         [](const PlayerInfoRootobject& p) {
             EXPECT_EQ(p.profileIconId, 4569);
             // The value 5000000000 is above 4294967295, so neither a signed nor an unsigned
             // 32-bit member could hold it.
             EXPECT_EQ(p.summonerId, 5000000000);
             EXPECT_EQ(p.backdropType, "specified");
         }},
        {"fraction in the icon id fails", R"({"profileIconId":1.25})", false},
    });
}

using Conversations = std::vector<ConversationsRootobject>;

// A conversation takes nothing from the JSON but its id, although the record has further members
// such as unreadMessageCount. Code reading those members after a read sees initial values, not
// what the client sent.
TEST(SummonerRecords, ConversationsBindOnlyTheirId) {
    RunReadCases<Conversations>({
        {"only id is set",
         R"([{"gameName":"g","gameTag":"t","id":"a@champ-select.pvp.net","inviterId":"i","isMuted":true,"lastMessage":{"body":"hi"},)"
         R"("name":"n","password":"p","pid":"pid","targetRegion":"tw","type":"championSelect","unreadMessageCount":3},{"name":"second"}])",
         true,
         [](const Conversations& c) {
             ASSERT_EQ(c.size(), 2u);
             // The expected record has only its id set, and the comparison covers the record as a
             // whole, so another compared member starting to bind would show up here even without
             // a check of its own.
             ConversationsRootobject only;
             only.id = "a@champ-select.pvp.net";
             EXPECT_EQ(c[0], only);
             EXPECT_EQ(c[1], ConversationsRootobject{});  // no id: id stays none
         }},
        {"unmarked members are skipped whatever they hold",
         R"([{"id":"x","unreadMessageCount":"many","isMuted":[1],"type":{"a":1}}])", true,
         [](const Conversations& c) {
             ASSERT_EQ(c.size(), 1u);
             EXPECT_EQ(c[0].id, "x");
             // The input holds the text "many" for this number. The read succeeds because the key
             // is skipped before its value is converted, and the count stays 0.
             EXPECT_EQ(c[0].unreadMessageCount, 0);
         }},
        {"id in other letter case binds", R"([{"ID":"y"}])", true,
         [](const Conversations& c) { EXPECT_EQ(c.at(0).id, "y"); }},
        {"an empty list", "[]", true, [](const Conversations& c) { EXPECT_TRUE(c.empty()); }},
    });
}

using MessageList = std::vector<Messages>;

TEST(SummonerRecords, Messages) {
    // One message object without list brackets, so that rows can wrap it alone or follow it with a
    // second element. Being a std::string, it also lets the rows build their input with +.
    const std::string joined =
        R"({"body":"joined_room","fromId":"0c2f@pvp.net","fromPid":"p","fromSummonerId":3000000000,"id":"1","isHistorical":false,)"
        R"("timestamp":"2022-02-04T15:12:20.525Z","type":"system"})";
    RunReadCases<MessageList>({
        {"a joined room message", "[" + joined + "]", true,
         [](const MessageList& m) {
             ASSERT_EQ(m.size(), 1u);
             EXPECT_EQ(m[0].body, "joined_room");
             EXPECT_EQ(m[0].fromId, "0c2f@pvp.net");
             // The id 3000000000 is beyond the signed 32-bit maximum of 2147483647.
             EXPECT_EQ(m[0].fromSummonerId, 3000000000);
             // The text timestamp is split into date parts, and 15:12:20.525Z gives second 20.
             // Empty text and null give an initial DateTime, but other text that is no date, or a
             // number, fails the list together with its good messages.
             EXPECT_EQ(m[0].timestamp.year, 2022);
             EXPECT_EQ(m[0].timestamp.second, 20);
         }},
        {"a non-date timestamp fails the whole list",
         "[" + joined + R"(,{"body":"x","timestamp":"yesterday"}])", false},
        {"a number as timestamp fails the list", R"([{"timestamp":1643987540525}])", false},
        {"an empty timestamp reads as none", R"([{"body":"x","timestamp":""}])", true,
         [](const MessageList& m) { EXPECT_EQ(m.at(0).timestamp, lol::DateTime{}); }},
        {"a null timestamp reads as none", R"([{"timestamp":null}])", true,
         [](const MessageList& m) { EXPECT_EQ(m.at(0).timestamp, lol::DateTime{}); }},
    });
}

// A rune page read from the client and written back unchanged.
TEST(SummonerRecords, CurrentObjectRoundTrip) {
    // This table needs the expected output text beside the input, so it has a type of its own.
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    // Output lists its members in alphabetical order whatever the input order was, and drops
    // uiStyle, which the record does not have. Missing members are written too: {"id":5} style
    // input comes out with false, 0 or null for the rest.
    const std::vector<Case> cases = {
        {"the client's page, keys in its own order and some the record lacks",
         R"({"uiStyle":"x","subStyleId":8300,"selectedPerkIds":[8112,8126,8138,8135,8345,8347,5008,5008,5002],"primaryStyleId":8100,)"
         R"("order":0,"name":"Page","lastModified":1700000000000,"isValid":true,"isTemporary":false,"isEditable":true,"isDeletable":true,)"
         R"("isActive":false,"id":1234567,"current":true,"autoModifiedSelections":[]})",
         R"({"autoModifiedSelections":[],"current":true,"id":1234567,"isActive":false,"isDeletable":true,"isEditable":true,)"
         R"("isValid":true,"lastModified":1700000000000,"name":"Page","order":0,"primaryStyleId":8100,)"
         R"("selectedPerkIds":[8112,8126,8138,8135,8345,8347,5008,5008,5002],"subStyleId":8300})"},
        {"absent and null members are written with initial values",
         R"({"id":5,"name":null,"selectedPerkIds":null})",
         R"({"autoModifiedSelections":null,"current":false,"id":5,"isActive":false,"isDeletable":false,"isEditable":false,)"
         R"("isValid":false,"lastModified":0,"name":null,"order":0,"primaryStyleId":0,"selectedPerkIds":null,"subStyleId":0})"},
        {"selections are kept as read",
         R"({"autoModifiedSelections":[8008,"x",{"a":[true,null]}],"name":"漢字 \"q\""})",
         R"({"autoModifiedSelections":[8008,"x",{"a":[true,null]}],"current":false,"id":0,"isActive":false,"isDeletable":false,)"
         R"("isEditable":false,"isValid":false,"lastModified":0,"name":"漢字 \"q\"","order":0,"primaryStyleId":0,)"
         R"("selectedPerkIds":null,"subStyleId":0})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = LOL_JSON::ToJson<CurrentObject>(c.in);
        ASSERT_TRUE(page);
        std::string written = LOL_JSON::ToJsonString(*page);
        // Text is compared character by character, so member order, spacing, escaped quotes and
        // unescaped Chinese characters all count. Adding or renaming a member of CurrentObject
        // changes every expected string above.
        EXPECT_EQ(written, c.out);
        // what was written reads back to the same record
        EXPECT_EQ(LOL_JSON::ToJson<CurrentObject>(written), page);
    }
    // A single fraction among the perk ids makes the whole page unreadable. It stands outside the
    // table because there is no output to compare.
    EXPECT_FALSE(LOL_JSON::ToJson<CurrentObject>(R"({"selectedPerkIds":[8112.5]})"));
}

// The pages sit under the key Property1 of an outer object rather than in a bare list.
TEST(SummonerRecords, PageList) {
    auto l = LOL_JSON::ToJson<CurrentObjectlist>(
        R"({"Property1":[{"id":1},{"id":2,"isDeletable":true}]})");
    ASSERT_TRUE(l && l->Property1);
    ASSERT_EQ(l->Property1->size(), 2u);
    EXPECT_TRUE((*l->Property1)[1].isDeletable);
}

}  // namespace
