// Player lookups against the fake client through the relay.
#include <gtest/gtest.h>

#include "LCUAPI.h"
#include "OpsHarness.h"
#include "core/LinkError.h"

namespace {

using testpeers::Response;
using testpeers::Scenario;

// Adds nothing to the shared fixture; its own name groups these tests in one suite.
class Players : public ops::ClientTest {};

// One ranked queue entry in the client's shape. The four arguments are what the rank texts depend
// on; wins and losses are fixed filler.
nlohmann::json Entry(const char* queueType, const char* tier, const char* division, int lp) {
    return {
        {"division", division},   {"isProvisional", false}, {"leaguePoints", lp},  {"losses", 3},
        {"queueType", queueType}, {"tier", tier},           {"warnings", nullptr}, {"wins", 5}};
}

// A well-formed client error is an expected outcome, so each lookup returns its failure value
// instead of throwing: a failure text, a pair of them, an empty list or no picture. The ids 1 to 5
// differ so that each request can be traced to its call.
TEST_F(Players, ClientErrorOnTheSummonerAnswersAtOnce) {
    Scenario s;
    // Copied into the scenario under a short name, by which the three routes below refer to it.
    s.copy("error.json", std::filesystem::path(FIXTURES_DIR) / "client" /
                             "error-rpc-404-no-active-delegate.1.json");
    s.routeRegex("GET", "/lol-summoner/v1/summoners/[0-9]+",
                 {Response::File("error.json").code(404)});
    s.routeRegex("GET", "/lol-collections/v1/inventories/[0-9]+/backdrop",
                 {Response::File("error.json").code(404)});
    s.routeRegex("GET", "/lol-game-data/assets/v1/champions/[0-9]+\\.json",
                 {Response::File("error.json").code(404)});
    Connect(s);
    EXPECT_EQ(LCUAPI::LOL_NameFind("1"), lol::Text("查询失败"));
    EXPECT_EQ(LCUAPI::LOL_GradeFind("2"),
              std::make_pair(std::string("查询失败"), std::string("查询失败")));
    EXPECT_TRUE(LCUAPI::LOL_FindRecord("3").empty());
    EXPECT_EQ(LCUAPI::LOL_HeadImgFind("4"), std::nullopt);
    EXPECT_EQ(LCUAPI::LOL_idFindYX(5), "查询失败");
    // Five lookups make five requests: none goes on to standings, history or an icon after its
    // first answer was an error.
    EXPECT_EQ(Targets(), (std::vector<std::string>{
                             "GET /lol-summoner/v1/summoners/1",
                             "GET /lol-summoner/v1/summoners/2",
                             "GET /lol-summoner/v1/summoners/3",
                             "GET /lol-collections/v1/inventories/4/backdrop",
                             "GET /lol-game-data/assets/v1/champions/5.json",
                         }));
    // Of the five, the picture lookup alone logs the error: first a line with its name, then the
    // client's answer in brackets.
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{
                  "RPC_ERROR:LOL_HeadImgFind",
                  "[" + ops::Fixture("error-rpc-404-no-active-delegate.1.json") + "]"}));
}

TEST_F(Players, NameComesFromTheRecordedSummoner) {
    Scenario s;
    s.copy("summoner.json",
           std::filesystem::path(FIXTURES_DIR) / "client" / "summoner-by-id.1.json");
    s.route("GET", "/lol-summoner/v1/summoners/76838801", {Response::File("summoner.json")});
    Connect(s);
    EXPECT_EQ(LCUAPI::LOL_NameFind("76838801"), lol::Text("Laraka"));
}

// Unlike a client error, an answer that cannot be read as the expected object throws LinkError.
// The answers cover text that is not JSON, an empty body and a JSON array where an object is
// needed. Player 2 has a good summoner answer, so there the failure comes from the second step,
// the standings without a queue list.
TEST_F(Players, UnreadableAnswersFail) {
    Scenario s;
    s.route("GET", "/lol-summoner/v1/summoners/1", {Response::Text("<html>busy</html>")});
    s.route("GET", "/lol-collections/v1/inventories/1/backdrop", {Response::Empty()});
    s.route("GET", "/lol-game-data/assets/v1/champions/1.json", {Response::Text("[1,2]")});
    // The first matching route answers, so the changed answer goes first.
    ops::FakePlayer noQueues{"2", "NoQueues"};
    s.route("GET", "/lol-ranked/v1/ranked-stats/" + noQueues.puuid(), {Response::Json({{"x", 1}})});
    ops::AddPlayer(s, noQueues);
    Connect(s);
    EXPECT_THROW(LCUAPI::LOL_NameFind("1"), LinkError);
    EXPECT_THROW(LCUAPI::LOL_GradeFind("1"), LinkError);
    EXPECT_THROW(LCUAPI::LOL_FindRecord("1"), LinkError);
    EXPECT_THROW(LCUAPI::LOL_HeadImgFind("1"), LinkError);
    EXPECT_THROW(LCUAPI::LOL_idFindYX(1), LinkError);
    EXPECT_THROW(LCUAPI::LOL_GradeFind("2"), LinkError);
}

// The pair holds the flexible queue first and the solo queue second, whatever the order of the
// entries. A text is the translated tier, the division and the points in brackets, as in
// 荣耀黄金II(45).
TEST_F(Players, RankTextsFromTheQueueList) {
    const struct {
        const char* what;
        nlohmann::json queues;
        std::pair<std::string, std::string> texts;
    } cases[] = {
        {"gold solo, unranked flex",
         {Entry("RANKED_SOLO_5x5", "GOLD", "II", 45), Entry("RANKED_FLEX_SR", "UNRANKED", "", 0)},
         {"没有段位", "荣耀黄金II(45)"}},
        {"the later solo entry wins; an unknown tier stays English",
         {Entry("RANKED_SOLO_5x5", "GOLD", "II", 45), Entry("RANKED_FLEX_SR", "EMERALD", "I", 3),
          Entry("RANKED_SOLO_5x5", "PLATINUM", "IV", 10),
          Entry("RANKED_SOLO_5X5", "DIAMOND", "I", 99), Entry("RANKED_TFT", "IRON", "I", 1),
          Entry("RANKED_SOLO_5x5", "NONE", "", 0)},
         {"EMERALDI(3)", "华贵铂金IV(10)"}},
        {"no entries", nlohmann::json::array(), {"没有段位", "没有段位"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario s;
        ops::FakePlayer p{"31", "Ranked"};
        // Must be set before AddPlayer, which builds the standings answer from the player.
        p.queues = c.queues;
        ops::AddPlayer(s, p);
        Connect(s);
        EXPECT_EQ(LCUAPI::LOL_GradeFind("31"), c.texts);
        EXPECT_EQ(Targets(),
                  (std::vector<std::string>{"GET /lol-summoner/v1/summoners/31",
                                            "GET /lol-ranked/v1/ranked-stats/puuid-31"}));
    }
}

// The lookup takes two steps: the backdrop gives the icon id, and the id gives the picture's
// address. Player 41 fails in the second step and gets no picture; player 40 gets the bytes of
// icon 4569. The log line is written in both cases and shows the address without its .jpg ending.
TEST_F(Players, ProfileIconPicture) {
    Scenario s;
    // A failed picture request gives no picture, after the log line.
    s.route("GET", "/lol-collections/v1/inventories/41/backdrop",
            {Response::Json({{"profileIconId", 77}, {"summonerId", 41}})});
    s.route("GET", "/lol-game-data/assets/v1/profile-icons/77.jpg", {Response::Empty()});
    ops::FakePlayer p{"40", "Icon", 4569};
    ops::AddPlayer(s, p);
    Connect(s);
    EXPECT_EQ(LCUAPI::LOL_HeadImgFind("41"), std::nullopt);
    const lol::Bytes picture = LCUAPI::LOL_HeadImgFind("40");
    // The picture is optional, so it is checked before it is dereferenced.
    ASSERT_TRUE(picture);
    EXPECT_EQ(std::string(picture->begin(), picture->end()), "JPG-4569");
    EXPECT_EQ(Targets(),
              (std::vector<std::string>{"GET /lol-collections/v1/inventories/41/backdrop",
                                        "GET /lol-game-data/assets/v1/profile-icons/77.jpg",
                                        "GET /lol-collections/v1/inventories/40/backdrop",
                                        "GET /lol-game-data/assets/v1/profile-icons/4569.jpg"}));
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{"头像:/lol-game-data/assets/v1/profile-icons/77",
                                        "头像:/lol-game-data/assets/v1/profile-icons/4569"}));
}

// The count is one summoner request, one history request and one champion request for each of the
// 20 games. The champion requests must follow the order of the history.
TEST_F(Players, TwentyGamesMakeTwentyTwoRequestsInOrder) {
    Scenario s;
    ops::FakePlayer p{"50", "History"};
    // The values vary with i so that swapped fields or games show up: for i = 1 the row is
    // 5000000007, 420, 137, 1, 1, 19, false, 4, 12. The game ids do not fit in 32 bits, and since
    // 37 and 50 share no factor the twenty values from 100 + (i * 37) % 50 are all different.
    for (int i = 0; i < 20; ++i)
        p.games.push_back({5000000000LL + 7 * i, i % 2 ? 420 : 450, 100 + (i * 37) % 50, i, i % 5,
                           20 - i, i % 3 == 0, 4, 11 + i});
    ops::AddPlayer(s, p);
    ops::AddChampionData(s);
    Connect(s);
    const auto list = LCUAPI::LOL_FindRecord("50");
    ASSERT_EQ(list.size(), 20u);
    std::vector<std::string> expected{"GET /lol-summoner/v1/summoners/50",
                                      "GET /lol-match-history/v1/products/lol/puuid-50/matches"};
    for (std::size_t i = 0; i < 20; ++i) {
        const auto& g = p.games[i];
        expected.push_back("GET /lol-game-data/assets/v1/champions/" +
                           std::to_string(g.championId) + ".json");
        Matchobject m;
        m.gameId = g.gameId;
        m.queueId = g.queueId;
        // The champion data gives the same name for each of these ids, so the ids are checked
        // through the request targets instead.
        m.heroname = "黑暗之女 安妮";
        m.win = g.win;
        m.kills = g.kills;
        m.deaths = g.deaths;
        m.assists = g.assists;
        // The game's two spells end up in D and F in this order.
        m.D = g.spell1;
        m.F = g.spell2;
        EXPECT_EQ(list[i], m) << i;
    }
    EXPECT_EQ(Targets(), expected);
}

// A history that cannot be read, here through a fractional game id, counts as no games. One that
// can be read but has a game without participants or without stats throws, and the caller gets no
// partial list. Each special history route is added before AddPlayer, whose own route would
// otherwise answer first.
TEST_F(Players, HistoryEdges) {
    Scenario s;
    ops::FakePlayer unreadable{"61", "Unreadable"};
    s.route("GET", "/lol-match-history/v1/products/lol/puuid-61/matches",
            {Response::Text(R"({"games":{"games":[{"gameId":1.5}]}})")});
    ops::AddPlayer(s, unreadable);
    ops::FakePlayer noParticipants{"62", "NoParticipants"};
    s.route("GET", "/lol-match-history/v1/products/lol/puuid-62/matches",
            {Response::Text(R"({"games":{"games":[{"gameId":1,"participants":[]}]}})")});
    ops::AddPlayer(s, noParticipants);
    ops::FakePlayer noStats{"63", "NoStats"};
    s.route("GET", "/lol-match-history/v1/products/lol/puuid-63/matches",
            {Response::Text(
                R"({"games":{"games":[{"gameId":1,"participants":[{"championId":1}]}]}})")});
    ops::AddPlayer(s, noStats);
    ops::AddChampionData(s);
    Connect(s);
    EXPECT_TRUE(LCUAPI::LOL_FindRecord("61").empty());
    EXPECT_THROW(LCUAPI::LOL_FindRecord("62"), LinkError);
    EXPECT_THROW(LCUAPI::LOL_FindRecord("63"), LinkError);
    // The champion of the game without stats is asked for before the failure.
    const auto targets = Targets();
    // Calling back() on an empty list is undefined, so the test stops here first.
    ASSERT_FALSE(targets.empty());
    EXPECT_EQ(targets.back(), "GET /lol-game-data/assets/v1/champions/1.json");
}

// The text is the name, a space and the title. The space is kept even when one side is empty, and
// an absent name counts as empty, which gives " 安妮" with a leading space.
TEST_F(Players, ChampionNameAndTitle) {
    const struct {
        std::string answer;
        const char* text;
    } cases[] = {
        {ops::Fixture("game-data-champion.1.json"), "黑暗之女 安妮"},
        {R"({"name":"黑暗之女","title":""})", "黑暗之女 "},
        {R"({"title":"安妮"})", " 安妮"},
    };
    for (const auto& c : cases) {
        Scenario s;
        s.route("GET", "/lol-game-data/assets/v1/champions/1.json", {Response::Text(c.answer)});
        Connect(s);
        EXPECT_EQ(LCUAPI::LOL_idFindYX(1), c.text);
    }
}

// A participant without a name keeps its place as an empty optional, so positions in the result
// still match those in the game. The game id is above 4294967295 and would be damaged by any
// 32-bit step on its way into the address.
TEST_F(Players, GameDetailNames) {
    Scenario s;
    s.route("GET", "/lol-match-history/v1/games/6000000001",
            {Response::Json({{"gameId", 6000000001LL},
                             {"participantIdentities",
                              {{{"participantId", 1}, {"player", {{"summonerName", "甲"}}}},
                               {{"participantId", 2}, {"player", {{"summonerId", 3}}}},
                               {{"participantId", 3}, {"player", {{"summonerName", "丙"}}}}}}})});
    s.route("GET", "/lol-summoner/v1/current-summoner",
            {Response::Text(R"({"displayName":"me"})")});
    Connect(s);
    EXPECT_EQ(LCUAPI::LOL_GetMatchNames(6000000001LL),
              (std::vector<lol::Text>{std::string("甲"), std::nullopt, std::string("丙")}));
    // The current summoner is handed back as the client's raw JSON text, quotes included, unlike
    // the game phase.
    EXPECT_EQ(LCUAPI::LOL_GetCurrentSummoner(), R"({"displayName":"me"})");
    EXPECT_TRUE(LCUAPI::LOL_GetYlist123().empty());
}

}  // namespace
