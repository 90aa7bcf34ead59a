// Game flow and champion select against the fake client through the relay.
#include <gtest/gtest.h>

#include "LCUAPI.h"
#include "LOL_JSON.h"
#include "OpsHarness.h"
#include "core/Executor.h"
#include "core/LinkError.h"

namespace {

using testpeers::Response;
using testpeers::Scenario;

// Adds nothing to the shared fixture; its own name groups these tests in one suite.
class GameFlow : public ops::ClientTest {};

// Each call makes one GET and takes the next of the route's three answers, so the expectations
// must stand in the same order. Quotes are dropped wherever they occur, not just at the two ends:
// "Ready"Ch"eck" becomes ReadyCheck. An empty answer comes back as an empty text, not as an
// exception.
TEST_F(GameFlow, PhaseLosesEveryDoubleQuote) {
    Scenario s;
    s.route("GET", "/lol-gameflow/v1/gameflow-phase",
            {Response::Text("\"InProgress\""), Response::Text("\"Ready\"Ch\"eck\""),
             Response::Empty()});
    Connect(s);
    EXPECT_EQ(LCUAPI::LOL_GameState(), "InProgress");
    EXPECT_EQ(LCUAPI::LOL_GameState(), "ReadyCheck");
    EXPECT_EQ(LCUAPI::LOL_GameState(), "");
    EXPECT_EQ(Targets(), std::vector<std::string>(3, "GET /lol-gameflow/v1/gameflow-phase"));
}

// The two calls return the answer's text with its quotes gone, so a 204 without a body gives an
// empty text.
TEST_F(GameFlow, ReadyCheckAnswersPostAnEmptyBody) {
    Scenario s;
    s.route("POST", "/lol-matchmaking/v1/ready-check/accept", {Response::Text("\"accepted\"")});
    s.route("POST", "/lol-matchmaking/v1/ready-check/decline", {Response::Empty(204)});
    Connect(s);
    EXPECT_EQ(LCUAPI::LOL_AcceptMatch(), "accepted");
    EXPECT_EQ(LCUAPI::LOL_DeclineMatch(), "");
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method + " " + requests[0].target,
              "POST /lol-matchmaking/v1/ready-check/accept");
    EXPECT_EQ(requests[1].method + " " + requests[1].target,
              "POST /lol-matchmaking/v1/ready-check/decline");
    for (const auto& r : requests) EXPECT_EQ(r.body, "");
}

// One champion select action in the client's shape. Just the cell and the id vary, because the
// pick is matched by cell and addressed by id.
nlohmann::json Action(int cell, int id) {
    return {{"actorCellId", cell},  {"championId", 0}, {"completed", false}, {"id", id},
            {"isAllyAction", true}, {"pickTurn", 1},   {"type", "pick"}};
}

// One session answer and what a pick must make of it. Without a target the test expects the
// session GET and no PATCH after it.
struct PickCase {
    const char* what;
    std::string session;                // the session answer
    std::optional<std::string> target;  // where the pick goes; none = no pick
    std::vector<std::string> log;       // the log lines it leaves
};

// Covers which action is patched and which sessions lead to no pick. A session that cannot be used
// shows in the log alone: an empty answer and a client error leave one line, text that is not JSON
// leaves another, and a readable session without a local action leaves none.
TEST_F(GameFlow, PickGoesToTheLastLocalActionOfTheFirstGroup) {
    // Cell 1 owns ids 12 and 14 in the first group and 21 in the second. The pick must go to 14:
    // the later match replaces 12, and the second group is not looked at.
    const nlohmann::json twoGroups = {
        {"actions",
         {{Action(0, 11), Action(1, 12), Action(2, 13), Action(1, 14)}, {Action(1, 21)}}},
        {"localPlayerCellId", 1},
        {"myTeam", nlohmann::json::array()}};
    // The local cell 3 appears in the second group alone, so a search that went on past the first
    // group would wrongly patch action 30.
    const nlohmann::json noLocal = {{"actions", {{Action(0, 11), Action(2, 13)}, {Action(3, 30)}}},
                                    {"localPlayerCellId", 3}};
    const PickCase cases[] = {
        {"local cell twice in the first group",
         twoGroups.dump(),
         "/lol-champ-select/v1/session/actions/14",
         {"patched"}},
        {"no local action: no pick", noLocal.dump(), std::nullopt, {}},
        {"recorded session",
         ops::Fixture("champ-select-session.1.json"),
         "/lol-champ-select/v1/session/actions/1",
         {"patched"}},
        {"empty first group: no pick",
         R"({"actions":[[],[{"actorCellId":0,"id":5}]],"localPlayerCellId":0})",
         std::nullopt,
         {}},
        {"empty group alone: no pick",
         R"({"actions":[[]],"localPlayerCellId":0})",
         std::nullopt,
         {}},
        {"local action with id 0",
         R"({"actions":[[{"actorCellId":2,"id":0}]],"localPlayerCellId":2})",
         "/lol-champ-select/v1/session/actions/0",
         {"patched"}},
        {"no action group", R"({"actions":[],"localPlayerCellId":0})", std::nullopt, {}},
        {"absent first group",
         R"({"actions":[null,[{"actorCellId":0,"id":5}]],"localPlayerCellId":0})",
         std::nullopt,
         {}},
        {"client gone", "", std::nullopt, {"数据不存在:LOL_ChooseHeroes"}},
        {"client error",
         ops::Fixture("error-rpc-404-no-active-delegate.1.json"),
         std::nullopt,
         {"数据不存在:LOL_ChooseHeroes"}},
        {"not JSON", "<html>actions</html>", std::nullopt, {"转换失败:LOL_ChooseHeroes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The log file outlasts a case, so it is removed first; otherwise the lines of earlier
        // cases would be compared with this one's. Removing a file that does not exist is no
        // error.
        std::filesystem::remove(std::filesystem::path(LOL_JSON::LogFileName()));
        Scenario s;
        s.route("GET", "/lol-champ-select/v1/session", {Response::Text(c.session)});
        s.routeRegex("PATCH", "/lol-champ-select/v1/session/actions/[0-9]+",
                     {Response::Text("patched")});
        Connect(s);
        LCUAPI::LOL_ChooseHeroes(777);
        const auto requests = Requests();
        // Stops the test before requests[0] is read from an empty list.
        ASSERT_GE(requests.size(), 1u);
        EXPECT_EQ(requests[0].method + " " + requests[0].target,
                  "GET /lol-champ-select/v1/session");
        // The session is read first because the PATCH address needs the action id found in it. The
        // body carries the champion passed to the call, 777, not the championId 0 held by the
        // session's actions.
        if (c.target) {
            ASSERT_EQ(requests.size(), 2u);
            EXPECT_EQ(requests[1].method, "PATCH");
            EXPECT_EQ(requests[1].target, *c.target);
            EXPECT_EQ(requests[1].body, R"({"championId":777})");
        } else {
            EXPECT_EQ(requests.size(), 1u);
        }
        // The line "patched" is the answer to the PATCH, so a completed pick logs what the client
        // said.
        EXPECT_EQ(LogLines(), c.log);
    }
}

// The pick is handed to the executor as a single job that holds both the GET and the PATCH; the
// caller gets control back before either is sent.
TEST_F(GameFlow, PickIsStartedWithoutWaiting) {
    Scenario s;
    s.route("GET", "/lol-champ-select/v1/session",
            {Response::Text(R"({"actions":[[{"actorCellId":0,"id":5}]],"localPlayerCellId":0})")});
    s.routeRegex("PATCH", "/lol-champ-select/v1/session/actions/[0-9]+", {Response::Empty(204)});
    Connect(s);
    std::vector<std::function<void()>> held;
    // Keeps the job instead of running it, which lets the test look at the state between the call
    // and the work.
    lol::SetExecutor([&held](std::function<void()> job) { held.push_back(std::move(job)); });
    LCUAPI::LOL_ChooseHeroes(99);
    EXPECT_TRUE(Requests().empty());
    ASSERT_EQ(held.size(), 1u);
    // Runs the pick on this thread, so both requests are finished when the targets are compared.
    held[0]();
    EXPECT_EQ(Targets(),
              (std::vector<std::string>{"GET /lol-champ-select/v1/session",
                                        "PATCH /lol-champ-select/v1/session/actions/5"}));
    // A failed pick logs the empty answer as an empty line.
    EXPECT_EQ(LogLines(), std::vector<std::string>{""});
}

// Here the first member on the local cell counts, giving 103 and not 104, whereas a pick takes the
// last matching action. The champion comes back as text, and "0" stands for no match as well as
// for an answer that is empty or not JSON; the log tells these apart. Those log lines carry the
// same LOL_ChooseHeroes tag as the pick's.
TEST_F(GameFlow, SelectedHeroIsTheFirstLocalMembersChampion) {
    const struct {
        const char* what;
        std::string session;
        const char* hero;
        std::vector<std::string> log;
    } cases[] = {
        {"two members on the local cell",
         R"({"actions":[],"localPlayerCellId":2,"myTeam":[{"cellId":1,"championId":10},)"
         R"({"cellId":2,"championId":103},{"cellId":2,"championId":104}]})",
         "103",
         {}},
        {"no member on the local cell",
         R"({"actions":[],"localPlayerCellId":7,"myTeam":[{"cellId":1,"championId":10}]})",
         "0",
         {}},
        {"spectated draft (cell -1)", ops::Fixture("champ-select-session.4.json"), "0", {}},
        {"client gone", "", "0", {"数据不存在:LOL_ChooseHeroes"}},
        {"not JSON", "actions", "0", {"转换失败:LOL_ChooseHeroes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(std::filesystem::path(LOL_JSON::LogFileName()));
        Scenario s;
        s.route("GET", "/lol-champ-select/v1/session", {Response::Text(c.session)});
        Connect(s);
        EXPECT_EQ(LCUAPI::LOL_GetSelectHero(), c.hero);
        EXPECT_EQ(Targets(), std::vector<std::string>{"GET /lol-champ-select/v1/session"});
        EXPECT_EQ(LogLines(), c.log);
    }
}

// A session that parses but has no myTeam throws instead of giving "0". The pick does not need
// that list: several of its cases leave it out and still patch.
TEST_F(GameFlow, SelectedHeroFailsWithoutATeamList) {
    Scenario s;
    s.route("GET", "/lol-champ-select/v1/session",
            {Response::Text(R"({"actions":[[]],"localPlayerCellId":0})")});
    Connect(s);
    EXPECT_THROW(LCUAPI::LOL_GetSelectHero(), LinkError);
}

}  // namespace
