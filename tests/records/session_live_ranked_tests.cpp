// Champion-select sessions, live game data and ranked statistics.
#include <gtest/gtest.h>

#include "ReadCases.h"
#include "records/ChampSelect.h"
#include "records/LiveData.h"
#include "records/Ranked.h"

namespace {

// Reads JSON text for champion-select sessions, live game data and ranked statistics into typed
// records and checks what each member holds afterwards. Every test hands RunReadCases a table
// whose rows carry a name, the JSON, whether the read should succeed and, for successful reads, a
// check on the record. The checks assert that optional parts are present before they open them,
// since a missing key or a null leaves such a part without a value. Rows marked false carry no
// check, because a single value of the wrong shape or range is meant to reject the whole document.
TEST(ChampSelectRecords, Session) {
    RunReadCases<SessionRootobject>({
        {"empty actions", R"({"actions":[],"localPlayerCellId":2})", true,
         [](const SessionRootobject& s) {
             // An empty list in the JSON still gives a list that is present, while myTeam, whose
             // key is missing, has no value. The two states must stay distinct, so presence is
             // asserted before the list is opened and its emptiness examined.
             ASSERT_TRUE(s.actions);
             EXPECT_TRUE(s.actions->empty());
             EXPECT_FALSE(s.myTeam);
             EXPECT_EQ(s.localPlayerCellId, 2);
         }},
        {"null local cell", R"({"localPlayerCellId":null})", true,
         [](const SessionRootobject& s) { EXPECT_EQ(s.localPlayerCellId, 0); }},
        {"no local cell", R"({"counter":4})", true,
         [](const SessionRootobject& s) { EXPECT_EQ(s.localPlayerCellId, 0); }},
        {"keys in capitals bind",
         R"({"LOCALPLAYERCELLID":3,"MYTEAM":[{"CELLID":3,"CHAMPIONID":103}]})", true,
         [](const SessionRootobject& s) {
             // Letter case is ignored at both levels: the outer key LOCALPLAYERCELLID and the keys
             // CELLID and CHAMPIONID inside the list element all reach their members.
             EXPECT_EQ(s.localPlayerCellId, 3);
             // Emptiness is part of the assertion because front() on an empty vector is undefined
             // behaviour; ASSERT leaves the check at once, where EXPECT would carry on into it.
             ASSERT_TRUE(s.myTeam && !s.myTeam->empty());
             EXPECT_EQ(s.myTeam->front().cellId, 3);
             EXPECT_EQ(s.myTeam->front().championId, 103);
         }},
        {"action groups",
         R"({"actions":[[{"actorCellId":1,"id":3},{"actorCellId":1,"id":4,"type":"pick"}],[{"id":9}]]})",
         true,
         [](const SessionRootobject& s) {
             ASSERT_TRUE(s.actions);
             // Actions form a list of lists. The outer size of 2 counts groups, the first holding
             // ids 3 and 4 and the second only id 9, so a reader that flattened the groups would
             // report 3 here.
             ASSERT_EQ(s.actions->size(), 2u);
             ASSERT_EQ(s.actions->front()->size(), 2u);
             // The arrow binds tighter than the star: front() gives the holder of the first group,
             // the star opens it, and [1] then picks its second action, the one with id 4 and type
             // pick.
             EXPECT_EQ((*s.actions->front())[1].id, 4);
             EXPECT_EQ((*s.actions->front())[1].type, "pick");
         }},
        {"summoner id beyond 32 bits",
         R"({"myTeam":[{"summonerId":2970000000001}],"gameId":4045981234})", true,
         [](const SessionRootobject& s) {
             ASSERT_TRUE(s.myTeam && !s.myTeam->empty());
             // Both numbers exceed the signed 32-bit maximum of 2147483647. The gameId 4045981234
             // would still fit an unsigned 32-bit field, whereas the summoner id needs a 64-bit
             // one.
             EXPECT_EQ(s.myTeam->front().summonerId, 2970000000001);
             EXPECT_EQ(s.gameId, 4045981234);
         }},
        {"other side, trades and bench stay generic",
         R"({"theirTeam":[{"summonerId":2970000000001}],"trades":[{"id":1},"x"],"benchChampionIds":[{"championId":1},3]})",
         true,
         [](const SessionRootobject& s) {
             // These three lists keep their elements as generic JSON values, so an object may
             // stand beside a string in trades, or beside a number on the bench, without failing
             // the read. The checks therefore look at the kind of an element instead of at named
             // members.
             ASSERT_TRUE(s.theirTeam && s.trades && s.benchChampionIds);
             EXPECT_EQ(s.theirTeam->at(0).kind(), lol::JValue::Kind::Object);
             EXPECT_EQ(s.trades->at(1).kind(), lol::JValue::Kind::String);
             EXPECT_EQ(s.benchChampionIds->at(0).kind(), lol::JValue::Kind::Object);
         }},
        {"fraction in a cell id fails", R"({"myTeam":[{"cellId":0.5}]})", false},
        {"beyond 32 bits in the local cell fails", R"({"localPlayerCellId":4294967296})", false},
        {"an object where the action groups stand fails", R"({"actions":[{"id":1}]})", false},
        {"a list where the timer stands fails", R"({"timer":[]})", false},
    });
}

// DLDsessionRootobject reads the same keys as SessionRootobject but with other types: theirTeam
// and trades hold records, the bench holds plain 32-bit numbers, and actions holds generic values.
// Changing one record's member types therefore says nothing about the other, and the two sides of
// a DLD session even differ in the width of their summoner id.
TEST(ChampSelectRecords, VariantSession) {
    RunReadCases<DLDsessionRootobject>({
        {"records of the other side and trades",
         R"({"theirTeam":[{"cellId":5,"summonerId":20223425}],"trades":[{"cellId":1,"id":101,"state":"AVAILABLE"}],"benchChampionIds":[1,2],"actions":[[{}]]})",
         true,
         [](const DLDsessionRootobject& s) {
             ASSERT_TRUE(s.theirTeam && s.trades && s.benchChampionIds && s.actions);
             EXPECT_EQ(s.theirTeam->at(0).summonerId, 20223425);
             EXPECT_EQ(s.trades->at(0).state, "AVAILABLE");
             // The extra parentheses are needed because the preprocessor does not treat braces as
             // grouping, so the comma in {1, 2} would otherwise split the macro's arguments.
             EXPECT_EQ(*s.benchChampionIds, (std::vector<std::int32_t>{1, 2}));
             // The input [[{}]] is a list holding one list. Only the outer one is opened as a
             // vector, and the inner one stays a generic value of kind Array.
             EXPECT_EQ(s.actions->at(0).kind(), lol::JValue::Kind::Array);
         }},
        {"other side's summoner id beyond 32 bits fails",
         R"({"theirTeam":[{"summonerId":2970000000001}]})", false},
        {"own side's summoner id beyond 32 bits reads",
         R"({"myTeam":[{"summonerId":2970000000001}]})", true},
    });
}

// The failing rows place their bad value at different depths, from the local player's level down
// to a rune id inside a list two records deep. Each rejects the document as a whole, so a caller
// gets no partly filled record to work with.
TEST(LiveDataRecords, Reads) {
    RunReadCases<AllgamedataRootobject>({
        {"no players key", R"({"gameData":{"gameTime":12.5}})", true,
         [](const AllgamedataRootobject& g) {
             // No allPlayers key means no list, in contrast to the next row, where an empty list
             // is present. Code that walks the players has to handle both.
             EXPECT_FALSE(g.allPlayers);
             ASSERT_TRUE(g.gameData);
             // Exact comparison works because 12.5 has an exact binary form; a value such as 12.3
             // would have to be compared as a float literal to match.
             EXPECT_EQ(g.gameData->gameTime, 12.5f);
         }},
        {"empty players", R"({"allPlayers":[]})", true,
         [](const AllgamedataRootobject& g) {
             ASSERT_TRUE(g.allPlayers);
             EXPECT_TRUE(g.allPlayers->empty());
         }},
        {"integer into a float", R"({"activePlayer":{"currentGold":500}})", true,
         [](const AllgamedataRootobject& g) {
             ASSERT_TRUE(g.activePlayer);
             // JSON does not separate whole numbers from fractions, so 500 without a decimal point
             // must be accepted by a float member. The reverse, a fraction for an integer member,
             // is an error in the rows further down.
             EXPECT_EQ(g.activePlayer->currentGold, 500.0f);
         }},
        {"passive takes the champion-data keys",
         R"({"activePlayer":{"abilities":{"Passive":{"name":"Pyromania","description":"d","abilityIconPath":"p","displayName":"x","id":"AnniePassive"}}}})",
         true,
         [](const AllgamedataRootobject& g) {
             // The operands run left to right and stop at the first missing part, so each one may
             // open what the one before it proved present.
             ASSERT_TRUE(g.activePlayer && g.activePlayer->abilities &&
                         g.activePlayer->abilities->Passive);
             // The expected record sets only name, abilityIconPath and description. Comparing
             // whole records also shows that displayName and id from the input left no mark on any
             // compared member.
             Passive want;
             want.name = "Pyromania";
             want.abilityIconPath = "p";
             want.description = "d";
             EXPECT_EQ(*g.activePlayer->abilities->Passive, want);
         }},
        {"passive with only ability keys stays empty",
         R"({"activePlayer":{"abilities":{"Passive":{"abilityLevel":0,"displayName":"Pyromania","id":"AnniePassive","rawDescription":"r","rawDisplayName":"n"}}}})",
         true,
         [](const AllgamedataRootobject& g) {
             ASSERT_TRUE(g.activePlayer && g.activePlayer->abilities &&
                         g.activePlayer->abilities->Passive);
             // The Passive object was sent, so the member is present, yet none of its five keys
             // bind and it equals a freshly made record. Presence alone does not mean there is a
             // name to show.
             EXPECT_EQ(*g.activePlayer->abilities->Passive, Passive{});
         }},
        {"the four abilities",
         R"({"activePlayer":{"abilities":{"q":{"abilityLevel":5,"id":"AnnieQ"},"W":{"id":"AnnieW"},"e":{},"R":{"abilityLevel":3}}}})",
         true,
         [](const AllgamedataRootobject& g) {
             ASSERT_TRUE(g.activePlayer && g.activePlayer->abilities);
             const Abilities& a = *g.activePlayer->abilities;
             // E came as an empty object and still counts as present, with its members at their
             // initial values. Passive had no key at all and stays without a value.
             ASSERT_TRUE(a.Q && a.W && a.E && a.R);
             EXPECT_EQ(a.Q->abilityLevel, 5);
             EXPECT_EQ(a.W->id, "AnnieW");
             EXPECT_EQ(a.R->abilityLevel, 3);
             EXPECT_FALSE(a.Passive);
         }},
        {"event keys in small letters bind",
         R"({"events":{"events":[{"eventid":3,"eventname":"ChampionKill","eventtime":61.5}]}})",
         true,
         [](const AllgamedataRootobject& g) {
             // The name occurs twice: the outer record is events and the list inside it is Events.
             // Since keys bind in any letter case, the lowercase key serves at both levels.
             ASSERT_TRUE(g.events && g.events->Events && !g.events->Events->empty());
             const Event& e = g.events->Events->front();
             EXPECT_EQ(e.EventID, 3);
             EXPECT_EQ(e.EventName, "ChampionKill");
             EXPECT_EQ(e.EventTime, 61.5f);
         }},
        {"a player without a summoner name stays in the list",
         R"({"allPlayers":[{"championName":"Annie","team":"CHAOS","skinID":3,"items":[{"itemID":1001},7]},{"summonerName":"b"}]})",
         true,
         [](const AllgamedataRootobject& g) {
             ASSERT_TRUE(g.allPlayers);
             // The first player has no summonerName and the second has nothing else, yet both
             // remain, so positions in the list match the input. Users of the list must test
             // summonerName before opening it.
             ASSERT_EQ(g.allPlayers->size(), 2u);
             EXPECT_FALSE((*g.allPlayers)[0].summonerName);
             EXPECT_EQ((*g.allPlayers)[0].skinID, 3);
             EXPECT_EQ((*g.allPlayers)[0].team, "CHAOS");
             ASSERT_TRUE((*g.allPlayers)[0].items);
             // The items list counts both the object and the bare number 7, so an element of
             // another kind is neither dropped nor treated as an error.
             EXPECT_EQ((*g.allPlayers)[0].items->size(), 2u);
         }},
        {"player runes and spells",
         R"({"allPlayers":[{"runes":{"keystone":{"id":8112}},"scores":{"kills":2,"wardScore":3.5},"summonerSpells":{"summonerSpellOne":{"displayName":"Flash"}}}]})",
         true,
         [](const AllgamedataRootobject& g) {
             const Allplayer& p = g.allPlayers->at(0);
             ASSERT_TRUE(p.runes && p.runes->keystone && p.scores && p.summonerSpells &&
                         p.summonerSpells->summonerSpellOne);
             EXPECT_EQ(p.runes->keystone->id, 8112);
             EXPECT_EQ(p.scores->wardScore, 3.5f);
             EXPECT_EQ(p.summonerSpells->summonerSpellOne->displayName, "Flash");
         }},
        {"fraction in the local level fails", R"({"activePlayer":{"level":1.5}})", false},
        {"fraction in a player's level fails",
         R"({"allPlayers":[{"summonerName":"a","level":2.5}]})", false},
        {"fraction in a rune id fails",
         R"({"activePlayer":{"fullRunes":{"statRunes":[{"id":5008.5}]}}})", false},
        {"an object where the players stand fails", R"({"allPlayers":{"summonerName":"a"}})",
         false},
        {"a list where the game data stands fails", R"({"gameData":[1]})", false},
    });
}

TEST(RankedRecords, Reads) {
    RunReadCases<GradeRootobject>({
        {"empty queues", R"({"queues":[]})", true,
         [](const GradeRootobject& g) {
             ASSERT_TRUE(g.queues);
             EXPECT_TRUE(g.queues->empty());
         }},
        {"queue entries as sent",
         R"({"queues":[{"queueType":"RANKED_SOLO_5x5","tier":"GOLD","division":"II","leaguePoints":75,"wins":10},{"queueType":"RANKED_SOLO_5X5","tier":"IRON"}]})",
         true,
         [](const GradeRootobject& g) {
             ASSERT_TRUE(g.queues);
             ASSERT_EQ(g.queues->size(), 2u);
             // The two queue types differ only in the letter x. Ignoring case applies to keys, not
             // to text values, so code comparing these strings has to allow for both spellings.
             EXPECT_EQ((*g.queues)[0].queueType, "RANKED_SOLO_5x5");
             EXPECT_EQ((*g.queues)[0].division, "II");
             EXPECT_EQ((*g.queues)[0].leaguePoints, 75);
             EXPECT_EQ((*g.queues)[1].queueType, "RANKED_SOLO_5X5");  // kept exactly
         }},
        {"map keys bind in any letter case",
         R"({"queueMap":{"RANKED_SOLO_5X5":{"tier":"GOLD"},"ranked_flex_sr":{"tier":"SILVER"}},"seasons":{"Ranked_Solo_5x5":{"currentSeasonId":14}}})",
         true,
         [](const GradeRootobject& g) {
             // RANKED_SOLO_5X5 and ranked_flex_sr both reach their members although neither
             // matches the declared spelling of both names throughout. A queue whose key is
             // missing, here RANKED_TFT, stays without a value.
             ASSERT_TRUE(g.queueMap && g.queueMap->RANKED_SOLO_5x5 && g.queueMap->RANKED_FLEX_SR);
             EXPECT_EQ(g.queueMap->RANKED_SOLO_5x5->tier, "GOLD");
             EXPECT_EQ(g.queueMap->RANKED_FLEX_SR->tier, "SILVER");
             EXPECT_FALSE(g.queueMap->RANKED_TFT);
             ASSERT_TRUE(g.seasons && g.seasons->RANKED_SOLO_5x5);
             EXPECT_EQ(g.seasons->RANKED_SOLO_5x5->currentSeasonId, 14);
         }},
        {"empty splits progress", R"({"splitsProgress":{}})", true,
         [](const GradeRootobject& g) { EXPECT_TRUE(g.splitsProgress); }},
        {"splits progress with any keys", R"({"splitsProgress":{"1":{"a":[1]},"2":7.5,"x":null}})",
         true,
         [](const GradeRootobject& g) {
             ASSERT_TRUE(g.splitsProgress);
             // Whatever keys the object holds, including a nested object, a fraction and a null,
             // the result equals an empty Splitsprogress. Only the outer shape matters: null gives
             // no value, and a list or a number fails.
             EXPECT_EQ(*g.splitsProgress, Splitsprogress{});
         }},
        {"null splits progress", R"({"splitsProgress":null})", true,
         [](const GradeRootobject& g) { EXPECT_FALSE(g.splitsProgress); }},
        {"a list as splits progress fails", R"({"splitsProgress":[]})", false},
        {"a number as splits progress fails", R"({"splitsProgress":3})", false},
        {"season end beyond 32 bits",
         R"({"seasons":{"RANKED_TFT":{"currentSeasonEnd":1704412799000}}})", true,
         [](const GradeRootobject& g) {
             ASSERT_TRUE(g.seasons && g.seasons->RANKED_TFT);
             // Of the season members tried with 1704412799000, only currentSeasonEnd takes it. The
             // next two rows show currentSeasonId and nextSeasonStart rejecting the same number,
             // so their widths differ inside one record.
             EXPECT_EQ(g.seasons->RANKED_TFT->currentSeasonEnd, 1704412799000);
         }},
        {"season id beyond 32 bits fails",
         R"({"seasons":{"RANKED_TFT":{"currentSeasonId":1704412799000}}})", false},
        {"next season start beyond 32 bits fails",
         R"({"seasons":{"RANKED_TFT":{"nextSeasonStart":1704412799000}}})", false},
        {"null warnings", R"({"queues":[{"warnings":null}]})", true,
         [](const GradeRootobject& g) { EXPECT_TRUE(g.queues->at(0).warnings.isNull()); }},
        {"warnings held as they came", R"({"queues":[{"warnings":{"daysUntilDecay":3}}]})", true,
         [](const GradeRootobject& g) {
             // The warnings member is a generic value rather than an optional record, so a null is
             // asked for with isNull() and an object is searched by key. The result of find is
             // asserted before it is opened, as the key may be missing.
             const lol::JValue& w = g.queues->at(0).warnings;
             ASSERT_EQ(w.kind(), lol::JValue::Kind::Object);
             ASSERT_TRUE(w.find("daysUntilDecay"));
             EXPECT_EQ(w.find("daysUntilDecay")->integer(), 3);
         }},
        {"fraction in league points fails", R"({"queues":[{"leaguePoints":7.5}]})", false},
    });
}

}  // namespace
