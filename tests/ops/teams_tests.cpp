// The two team queries against the fake client (and the fake live-data API
// on port 2999) through the relay.
#include <gtest/gtest.h>

#include "LCUAPI.h"
#include "LOL_JSON.h"
#include "OpsHarness.h"

namespace {

using testpeers::Response;
using testpeers::Scenario;

// Checks which players the two team queries return, in which order, what is filled in for them and
// what is logged when an answer is missing or unreadable. For the own team, the conversation list
// leads to a room, its join messages to summoner ids, and those to standings, picture and games.
// For a running game, the names come from a second fake client on port 2999 and are looked up in
// the first one. Tests that compare request order switch to one lookup at a time, as the order is
// fixed only then. That switch and the champion table outlive a test, so the fixture resets both.
class Teams : public ops::ClientTest {
  protected:
    // The last test of the file relies on there being no champion table and does not clear it
    // itself; without this reset, a table set by an earlier test in the same process would still
    // be in use.
    void TearDown() override {
        LCUAPI::SetChampionTable(nullptr);
        LCUAPI::SetLookupsOneAtATime(false);
        ops::ClientTest::TearDown();
    }
};

// Used for the conversation entry and for the messages route, and expected again as FID of the
// players found, so all three have to agree.
const char* kRoom = "c1~bffa2817482b0e34fcc3dc5f026396ef1c92a279@sec.pvp.net";

// The champion select room stands second on purpose for the checks: a query that simply took the
// first conversation would ask for the messages of the wrong room.
nlohmann::json Conversations() {
    return {{{"id", "aaaa@pvp.net"}, {"password", ""}, {"type", "chat"}, {"unreadMessageCount", 0}},
            {{"id", kRoom},
             {"password", "Cw1X6pPDxUwELpty"},
             {"type", "championSelect"},
             {"lastMessage", {{"body", "joined_room"}}}}};
}

// fromId has to start with digits, because std::stoll throws on other text. The id goes out both
// as a string and as a number.
nlohmann::json Message(const std::string& body, const std::string& fromId, int n) {
    return {{"body", body},
            {"fromId", fromId},
            {"fromPid", fromId + "@sec.pvp.net"},
            {"fromSummonerId", std::stoll(fromId)},
            {"id", "m" + std::to_string(n)},
            {"isHistorical", false},
            {"timestamp", "2022-02-04T11:12:13.456Z"},
            {"type", "system"}};
}

// Three team mates: one with two games, one with one, one with none.
std::vector<ops::FakePlayer> Team() {
    ops::FakePlayer a{
        "101", "甲玩家", 11, {{9001, 420, 1, 3, 1, 0, true}, {9002, 420, 2, 2, 1, 4, false}}};
    // Only a solo entry is given, so the same player covers both outcomes: SOLO reads 荣耀黄金II(45),
    // and FLEX reads 没有段位.
    a.queues = {{{"queueType", "RANKED_SOLO_5x5"},
                 {"tier", "GOLD"},
                 {"division", "II"},
                 {"leaguePoints", 45}}};
    ops::FakePlayer b{"102", "Player Two", 12, {{9100, 450, 3, 0, 0, 0, true}}};
    ops::FakePlayer c{"103", "empty history", 13, {}};
    return {a, b, c};
}

// Earlier routes win, so a test that wants a different answer must add its route before calling
// this.
void AddRoom(Scenario& s, const nlohmann::json& messages) {
    s.route("GET", "/lol-chat/v1/conversations", {Response::Json(Conversations())});
    s.route("GET", std::string("/lol-chat/v1/conversations/") + kRoom + "/messages",
            {Response::Json(messages)});
    // The whole team gets routes, whoever is in the messages, so the messages alone decide who is
    // looked up.
    for (const auto& p : Team()) ops::AddPlayer(s, p);
    ops::AddChampionData(s);
}

// Absent bytes become a visible text, so a missing picture fails the comparison with a readable
// message instead of being dereferenced.
std::string Str(const lol::Bytes& b) {
    return b ? std::string(b->begin(), b->end()) : "<none>";
}

TEST_F(Teams, OwnTeamFromTheChatRoomInMessageOrder) {
    Scenario s;
    // The "hello" comes from a player who joins later. It must not count as a join: a further
    // lookup of 102 would raise the number of requests checked below.
    AddRoom(s, {Message("joined_room", "101", 1), Message("hello", "102", 2),
                Message("joined_room", "102", 3), Message("joined_room", "103", 4)});
    Connect(s);
    // The requests below come in this order when asked one at a time.
    LCUAPI::SetLookupsOneAtATime(true);
    const auto map = LCUAPI::LOL_StateRecordFind();
    ASSERT_EQ(map.size(), 3u);
    std::vector<std::string> keys;
    for (const auto& [k, v] : map) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"甲玩家", "Player Two", "empty history"}));

    const PlayerInfoobject& a = *map.find("甲玩家");
    EXPECT_EQ(a.name, lol::Text("甲玩家"));
    EXPECT_EQ(a.SummonerId, lol::Text("101"));
    // The own-team query fills FID with the room and leaves team unset; the running-game query
    // does the reverse.
    EXPECT_EQ(a.FID, lol::Text(kRoom));
    EXPECT_EQ(a.team, std::nullopt);
    EXPECT_EQ(a.SOLO, lol::Text("荣耀黄金II(45)"));
    EXPECT_EQ(a.FLEX, lol::Text("没有段位"));
    // The 11 is the picture number given to this player in Team(), and it also appears in the
    // profile-icons request below.
    EXPECT_EQ(Str(a.head), "JPG-11");
    ASSERT_TRUE(a.Match);
    ASSERT_EQ(a.Match->size(), 2u);
    EXPECT_EQ((*a.Match)[0].gameId, 9001);
    // The match list starts with game 9001, yet GameId holds the second game's id.
    EXPECT_EQ(a.GameId, 9002);
    EXPECT_FLOAT_EQ(a.KDA, 13.5f);  // (5 + 4) / 2 * 3

    // A player without games still gets a full entry: GameId is -1, KDA is 0, and Match is present
    // but empty, not absent.
    const PlayerInfoobject& c = *map.find("empty history");
    EXPECT_EQ(c.GameId, -1);
    EXPECT_EQ(c.KDA, 0.0f);
    ASSERT_TRUE(c.Match);
    EXPECT_TRUE(c.Match->empty());
    EXPECT_EQ(c.FID, lol::Text(kRoom));

    // Per player: name, standings (2), picture (2), games (2 + one per game).
    const auto targets = Targets();
    ASSERT_GE(targets.size(), 2u);
    EXPECT_EQ(targets[0], "GET /lol-chat/v1/conversations");
    EXPECT_EQ(targets[1], std::string("GET /lol-chat/v1/conversations/") + kRoom + "/messages");
    // Two requests for the room, then 9, 8 and 7 for the players with two, one and no games: 26 in
    // all.
    EXPECT_EQ(targets.size(), 2u + (7 + 2) + (7 + 1) + 7);
    EXPECT_EQ(targets[2], "GET /lol-summoner/v1/summoners/101");
    // The repeat is expected: name, standings and games each ask for the summoner themselves,
    // which gives targets 2, 3 and 7.
    EXPECT_EQ(targets[3], "GET /lol-summoner/v1/summoners/101");
    EXPECT_EQ(targets[4], "GET /lol-ranked/v1/ranked-stats/puuid-101");
    EXPECT_EQ(targets[5], "GET /lol-collections/v1/inventories/101/backdrop");
    EXPECT_EQ(targets[6], "GET /lol-game-data/assets/v1/profile-icons/11.jpg");
    EXPECT_EQ(targets[7], "GET /lol-summoner/v1/summoners/101");
}

// A repeated join costs one log line and nothing else. Player 103 comes after the repeat, so
// finding that player shows that the query went on.
TEST_F(Teams, SecondJoinOfOnePlayerIsSkippedAndTheRestStillCount) {
    Scenario s;
    AddRoom(s, {Message("joined_room", "101", 1), Message("joined_room", "102", 2),
                Message("joined_room", "101", 3), Message("joined_room", "103", 4)});
    Connect(s);
    const auto map = LCUAPI::LOL_StateRecordFind();
    std::vector<std::string> keys;
    for (const auto& [k, v] : map) keys.push_back(k);
    // The player who joined twice keeps the place of the first join.
    EXPECT_EQ(keys, (std::vector<std::string>{"甲玩家", "Player Two", "empty history"}));
    const auto log = LogLines();
    ASSERT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) {
                                // rfind with position 0 tries only the start of the line, which
                                // makes it a prefix test.
                                return l.rfind("查询玩家信息错误:LOL_StateRecordFind:", 0) == 0 &&
                                       l.find("甲玩家") != std::string::npos;
                            }),
              1);
}

TEST_F(Teams, ErrorsEndTheQueryWithThePlayersFoundSoFar) {
    const struct {
        const char* what;
        // Runs on the new scenario before the common routes are added, which is what lets its
        // answers take precedence.
        std::function<void(Scenario&)> change;
        std::size_t players;
        // The client's answer is logged inside one more pair of brackets: a message list of []
        // becomes [[]], and an empty answer becomes []. Trouble finding the room has its own
        // prefix, with "password" in it.
        std::string logPrefix;
    } cases[] = {
        {"unreadable summoner answer of the second player",
         [](Scenario& s) {
             s.clear();
             s.route("GET", "/lol-summoner/v1/summoners/102", {Response::Text("oops")});
             // These three messages win over the two added in the loop. Player 103 would answer
             // properly, so a result of one player shows that the query ended at 102 and did not
             // skip to the next.
             AddRoom(s, {Message("joined_room", "101", 1), Message("joined_room", "102", 2),
                         Message("joined_room", "103", 3)});
         },
         1, "查询玩家信息错误:LOL_StateRecordFind:"},
        {"no password in the conversation list",
         [](Scenario& s) {
             // The answer is valid JSON without the word "password", so the query gives up before
             // it asks for messages and logs the whole answer.
             s.route("GET", "/lol-chat/v1/conversations",
                     {Response::Text(R"([{"id":"a@pvp.net","type":"chat"}])")});
         },
         0, R"(查询玩家信息错误password:LOL_StateRecordFind:[[{"id":"a@pvp.net","type":"chat"}]])"},
        {"client gone",
         [](Scenario& s) { s.route("GET", "/lol-chat/v1/conversations", {Response::Empty()}); }, 0,
         "查询玩家信息错误password:LOL_StateRecordFind:[]"},
        {"empty message list",
         [](Scenario& s) {
             s.route("GET", std::string("/lol-chat/v1/conversations/") + kRoom + "/messages",
                     {Response::Text("[]")});
         },
         0, "查询玩家信息错误:LOL_StateRecordFind:[[]]"},
        {"a conversation list that says password but is no list",
         [](Scenario& s) {
             // The word "password" gets this answer past the check that stops the two cases above;
             // it fails later, as an object where a list belongs, and is therefore logged with the
             // other prefix.
             s.route("GET", "/lol-chat/v1/conversations", {Response::Text(R"({"password":1})")});
         },
         0, "查询玩家信息错误:LOL_StateRecordFind:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases write to the same log file, so without this the last line could come from the
        // case before. Removing a file that does not exist is not an error.
        std::filesystem::remove(std::filesystem::path(LOL_JSON::LogFileName()));
        Scenario s;
        c.change(s);  // earlier routes win
        AddRoom(s, {Message("joined_room", "101", 1), Message("joined_room", "102", 2)});
        Connect(s);
        const auto map = LCUAPI::LOL_StateRecordFind();
        EXPECT_EQ(map.size(), c.players);
        const auto log = LogLines();
        // Stops here on an empty log, since back() on an empty vector is undefined.
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().rfind(c.logPrefix, 0), 0u) << log.back();
    }
}

// ---- while a game runs ---------------------------------------------------

std::shared_ptr<const Hero_ListRootobject> Champions() {
    // Ten entries with nine names. A name found once leads to its icon, as Jax does to
    // champion-icons/24.png; Lux, listed twice, and Zyra, not listed, have no single match.
    auto table = std::make_shared<Hero_ListRootobject>();
    // hero starts out without a list, so one has to be created before heroes can be added.
    table->hero.emplace();
    const std::pair<const char*, const char*> heroes[] = {
        {"24", "Jax"},      {"91", "Talon"},  {"38", "Kassadin"}, {"51", "Caitlyn"},
        {"58", "Renekton"}, {"234", "Viego"}, {"104", "Graves"},  {"21", "Miss Fortune"},
        {"99", "Lux"},      {"990", "Lux"},  // two entries: no single match
    };
    for (const auto& [id, name] : heroes) {
        Hero h;
        h.heroId = id;
        h.name = name;
        table->hero->push_back(h);
    }
    return table;
}

// One row supplies both the routes and the expected result of a player, so the two cannot drift
// apart. The order of the rows is the order expected in the result.
struct LivePlayer {
    const char* summonerName;
    const char* query;  // how the name goes on the wire
    const char* id;     // none: the summoner lookup finds nobody
    const char* champion;
    const char* team;
};

const LivePlayer kLive[] = {
    {"RedeclawLol", "RedeclawLol", "201", "Jax", "ORDER"},
    {"pee woo woo", "pee+woo+woo", "202", "Talon", "ORDER"},
    {"iAmKAMl", "iAmKAMl", "203", "Kassadin", "ORDER"},
    {"nioini", "nioini", "204", "Caitlyn", "ORDER"},
    {"LugnutsK", "LugnutsK", "205", "Zyra", "ORDER"},  // not in the table
    {"baked mankey", "baked+mankey", "206", "Renekton", "CHAOS"},
    {"hamedu", "hamedu", nullptr, "Viego", "CHAOS"},  // summoner lookup fails
    {"Ryan2958p", "Ryan2958p", "208", "Graves", "CHAOS"},
    {"kelnex", "kelnex", "209", "Miss Fortune", "CHAOS"},
    {"Meroqie", "Meroqie", "210", "Lux", "CHAOS"},  // two table entries
};

// Of the ten players in the table, nine are expected back: the one whose lookup answers 404 is
// left out, and the players after that one are still found.
TEST_F(Teams, AllPlayersOfTheRunningGame) {
    LCUAPI::SetChampionTable(Champions());
    Scenario live;
    live.copy("allgamedata.json", std::filesystem::path(FIXTURES_DIR) / "client" /
                                      "liveclientdata-allgamedata.ranked.1.json");
    live.route("GET", "/liveclientdata/allgamedata", {Response::File("allgamedata.json")});
    testpeers::FakeClientOptions liveOptions;
    liveOptions.mode = "livedata";
    liveOptions.port = 2999;
    // Has to stay alive until the query has run, as the list of players is read from it.
    testpeers::FakeClient liveData(live, liveOptions);

    Scenario s;
    for (const auto& p : kLive) {
        if (!p.id) {
            s.route("GET", "/lol-summoner/v1/summoners",
                    {Response::Json({{"errorCode", "RPC_ERROR"}}).code(404)},
                    std::string("name=") + p.query);
            // Without an id there is nothing to convert below; std::stoll would be handed a null
            // pointer.
            continue;
        }
        // The displayed name differs from the live one, so the keys show that the map uses the
        // client's answer, not the name in the game data.
        s.route("GET", "/lol-summoner/v1/summoners",
                {Response::Json({{"displayName", std::string("shown ") + p.summonerName},
                                 {"summonerId", std::stoll(p.id)}})},
                std::string("name=") + p.query);
        // The picture number is derived from the id, so each player's profile picture is distinct:
        // id 205 gives 3205 and the text JPG-3205.
        ops::FakePlayer fp{p.id, std::string("shown ") + p.summonerName, 3000 + std::stoi(p.id)};
        ops::AddPlayer(s, fp);
    }
    // Every champion icon has the same content, so "PNG" only tells an icon from a profile
    // picture. That the right champion was asked for is checked through the 24.png request of the
    // first player.
    s.routeRegex("GET", R"(/lol-game-data/assets/v1/champion-icons/[0-9]+\.png)",
                 {Response::Text("PNG").type("image/png")});
    Connect(s);
    // The requests below come in this order when asked one at a time.
    LCUAPI::SetLookupsOneAtATime(true);
    const auto map = LCUAPI::LOL_StateRecordFindAll();

    std::vector<std::string> keys;
    for (const auto& [k, v] : map) keys.push_back(k);
    std::vector<std::string> expected;
    for (const auto& p : kLive)
        if (p.id) expected.push_back(std::string("shown ") + p.summonerName);
    EXPECT_EQ(keys, expected);

    for (const auto& p : kLive) {
        if (!p.id) continue;
        SCOPED_TRACE(p.summonerName);
        const PlayerInfoobject* info = map.find(std::string("shown ") + p.summonerName);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->team, lol::Text(p.team));
        EXPECT_EQ(info->FID, std::nullopt);
        EXPECT_EQ(info->SummonerId, lol::Text(p.id));
        // The players are set up without games, hence -1.
        EXPECT_EQ(info->GameId, -1);
        const std::string champion = p.champion;
        // No match and two matches end alike, with the player's own profile picture.
        if (champion == "Zyra" || champion == "Lux")
            EXPECT_EQ(Str(info->head), "JPG-" + std::to_string(3000 + std::stoi(p.id)));
        else
            EXPECT_EQ(Str(info->head), "PNG");
    }

    // The champion icon of a single match replaces the two profile requests.
    const auto targets = Targets();
    // With one lookup at a time, the first seven requests all belong to the first player, from the
    // search by name to the match history.
    const std::vector<std::string> first(targets.begin(), targets.begin() + 7);
    EXPECT_EQ(first, (std::vector<std::string>{
                         "GET /lol-summoner/v1/summoners?name=RedeclawLol",
                         "GET /lol-summoner/v1/summoners/201",
                         "GET /lol-summoner/v1/summoners/201",
                         "GET /lol-ranked/v1/ranked-stats/puuid-201",
                         "GET /lol-game-data/assets/v1/champion-icons/24.png",
                         "GET /lol-summoner/v1/summoners/201",
                         "GET /lol-match-history/v1/products/lol/puuid-201/matches",
                     }));
    // Spaces in a name have to go out as plus signs, or the route for this player would not match.
    EXPECT_NE(std::find(targets.begin(), targets.end(),
                        "GET /lol-summoner/v1/summoners?name=pee+woo+woo"),
              targets.end());
    const auto log = LogLines();
    // The player who was not found must not leave a query error in the log; other lines are
    // allowed.
    EXPECT_TRUE(std::none_of(log.begin(), log.end(), [](const std::string& l) {
        return l.find("查询玩家信息错误") != std::string::npos;
    }));
}

// Nothing is started on port 2999 here. The champion table is set all the same, so the empty
// result cannot be put down to a missing table.
TEST_F(Teams, NoGameRunningGivesNoPlayersAndNoLogLine) {
    LCUAPI::SetChampionTable(Champions());
    Scenario s;
    Connect(s);
    EXPECT_TRUE(LCUAPI::LOL_StateRecordFindAll().empty());
    EXPECT_TRUE(Requests().empty());
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(Teams, WithoutAChampionTableTheGameQueryEndsAtTheFirstPicture) {
    Scenario live;
    live.copy("allgamedata.json", std::filesystem::path(FIXTURES_DIR) / "client" /
                                      "liveclientdata-allgamedata.riot-sample.json");
    live.route("GET", "/liveclientdata/allgamedata", {Response::File("allgamedata.json")});
    testpeers::FakeClientOptions liveOptions;
    liveOptions.mode = "livedata";
    liveOptions.port = 2999;
    testpeers::FakeClient liveData(live, liveOptions);
    Scenario s;
    s.route("GET", "/lol-summoner/v1/summoners",
            {Response::Json({{"displayName", "Tux"}, {"summonerId", 7}})}, "name=Riot+Tuxedo");
    // The player can be looked up in full, which leaves the missing table as the reason for the
    // empty result.
    ops::AddPlayer(s, ops::FakePlayer{"7", "Tux"});
    Connect(s);
    EXPECT_TRUE(LCUAPI::LOL_StateRecordFindAll().empty());
    const auto log = LogLines();
    ASSERT_EQ(log.size(), 1u);
    // The running-game query logs under the name LOL_StateRecordFind as well, so the prefix does
    // not tell the two queries apart.
    EXPECT_EQ(log[0].rfind("查询玩家信息错误:LOL_StateRecordFind:", 0), 0u);
}

}  // namespace
