// The team queries asking for everything at once find what asking one thing
// at a time finds, and the session's cache asks for each champion once.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "LCUAPI.h"
#include "LOL_HTTP.h"
#include "LOL_JSON.h"
#include "OpsHarness.h"
#include "RecordScenario.h"
#include "ops/SessionCache.h"

namespace {

namespace fs = std::filesystem;
using recordscenario::Options;
using testpeers::Response;
using testpeers::Scenario;

class RecordQuery : public ops::ClientTest {
  protected:
    void TearDown() override {
        LCUAPI::SetChampionTable(nullptr);
        LCUAPI::SetLookupsOneAtATime(false);
        ops::ClientTest::TearDown();
    }

    struct Run {
        LCUAPI::PlayerMap map;
        std::vector<std::string> log;
        std::size_t requests = 0;
    };

    // One query, with the log file and the client's log counted afresh.
    template <class Query>
    Run Once(Query query, bool oneAtATime) {
        fs::remove(fs::path(LOL_JSON::LogFileName()));
        const std::size_t before = Requests().size();
        LCUAPI::SetLookupsOneAtATime(oneAtATime);
        Run run;
        run.map = query();
        LCUAPI::SetLookupsOneAtATime(false);
        run.log = LogLines();
        run.requests = Requests().size() - before;
        return run;
    }

    // The reference first, then the query at once on a cold cache.
    template <class Query>
    void ExpectSame(Query query, std::size_t players) {
        const Run reference = Once(query, true);
        LOL_HTTP::InitHttp(std::to_string(client_->port()), client_->token());
        const Run atOnce = Once(query, false);
        EXPECT_EQ(reference.map.size(), players);
        EXPECT_TRUE(atOnce.map == reference.map);
        std::vector<std::string> keys, referenceKeys;
        for (const auto& [k, v] : atOnce.map) keys.push_back(k);
        for (const auto& [k, v] : reference.map) referenceKeys.push_back(k);
        EXPECT_EQ(keys, referenceKeys);
        for (const auto& [k, v] : reference.map) {
            const PlayerInfoobject* other = atOnce.map.find(k);
            ASSERT_TRUE(other) << k;
            EXPECT_TRUE(*other == v) << k;
        }
        // The channel logs a failed request when it fails, so lookups at once
        // write those lines in the order they fail, and also for lookups
        // started before a failure ended the query; every other line keeps
        // the reference's order.
        const auto split = [](const std::vector<std::string>& lines) {
            std::pair<std::vector<std::string>, std::vector<std::string>> parts;
            for (const auto& line : lines)
                (line.rfind("请求失败:", 0) == 0 ? parts.first : parts.second).push_back(line);
            std::sort(parts.first.begin(), parts.first.end());
            return parts;
        };
        const auto mine = split(atOnce.log), theirs = split(reference.log);
        EXPECT_EQ(mine.second, theirs.second);
        EXPECT_TRUE(std::includes(mine.first.begin(), mine.first.end(), theirs.first.begin(),
                                  theirs.first.end()))
            << testing::PrintToString(mine.first) << " lacks some of "
            << testing::PrintToString(theirs.first);
    }
};

std::string ChampionPath(int id) {
    return "/lol-game-data/assets/v1/champions/" + std::to_string(id) + ".json";
}

Response ClientError(int status) {
    return Response::Text(ops::Fixture("error-rpc-404-no-active-delegate.1.json"), status);
}

// Answers past the channel's time limit of 3 s.
Response TooLate() {
    return Response::Json({{"queues", nlohmann::json::array()}}).delay(3600);
}

// Changes of the full team that each test both ways; the players the query
// keeps. Earlier routes win, so each change goes in front.
struct Change {
    const char* what;
    std::function<void(Scenario&)> apply;
    std::size_t players;      // champion select
    std::size_t gamePlayers;  // the running game, where the eighth is unknown
};

// The first player with a game of the champion.
std::size_t FirstPlayerWith(int champion) {
    const Options o;
    for (int i = 0; i < o.players; ++i)
        for (int g = 0; g < o.games; ++g)
            if (recordscenario::ChampionOf(i, g, o) == champion) return i;
    return o.players;
}

const Change kChanges[] = {
    {"every answer as recorded", [](Scenario&) {}, 10, 9},
    {"two players' summoner answers fail with 500: both named 查询失败, the second left out",
     [](Scenario& s) {
         s.routeFirst("GET", "/lol-summoner/v1/summoners/" + recordscenario::PlayerId(3),
                      {ClientError(500)});
         s.routeFirst("GET", "/lol-summoner/v1/summoners/" + recordscenario::PlayerId(6),
                      {ClientError(500)});
     },
     9, 8},
    {"time-outs: a match history, a profile picture; a champion that answers 500",
     [](Scenario& s) {
         s.routeFirst("GET",
                      "/lol-match-history/v1/products/lol/" + recordscenario::Puuid(2) + "/matches",
                      {TooLate()});
         s.routeFirst("GET", "/lol-game-data/assets/v1/profile-icons/4505.jpg", {TooLate()});
         s.routeFirst("GET", ChampionPath(8), {ClientError(500)});
     },
     10, 9},
    {"a champion that does not read ends the query at its first player",
     [](Scenario& s) {
         s.routeFirst("GET", ChampionPath(12), {Response::Text("<html>busy</html>")});
     },
     FirstPlayerWith(12), FirstPlayerWith(12) - (FirstPlayerWith(12) > 7 ? 1 : 0)},
    {"the standings of the fifth player time out: the query ends there",
     [](Scenario& s) {
         s.routeFirst("GET", "/lol-ranked/v1/ranked-stats/" + recordscenario::Puuid(4),
                      {Response::Text("{}").delay(3600)});
     },
     4, 4},
};

TEST_F(RecordQuery, OwnTeamAtOnceFindsWhatOneAtATimeFinds) {
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.what);
        Scenario s;
        change.apply(s);
        recordscenario::AddChampSelect(s, Options{});
        Connect(s);
        ExpectSame(LCUAPI::LOL_StateRecordFind, change.players);
    }
}

TEST_F(RecordQuery, RepeatedJoinAtOnceFindsWhatOneAtATimeFinds) {
    Scenario s;
    s.route("GET", std::string("/lol-chat/v1/conversations/") + recordscenario::kRoom + "/messages",
            {Response::Json(recordscenario::JoinedRoom({0, 1, 2, 1, 3, 4, 5, 6, 7, 8, 9}))});
    recordscenario::AddChampSelect(s, Options{});
    Connect(s);
    ExpectSame(LCUAPI::LOL_StateRecordFind, 10);
    const auto log = LogLines();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) {
                                return l.find("is already in the list") != std::string::npos;
                            }),
              1);
}

TEST_F(RecordQuery, RunningGameAtOnceFindsWhatOneAtATimeFinds) {
    Scenario live;
    recordscenario::AddLiveData(live, Options{});
    testpeers::FakeClientOptions liveOptions;
    liveOptions.mode = "livedata";
    liveOptions.port = 2999;
    testpeers::FakeClient liveData(live, liveOptions);
    const auto names = recordscenario::LiveNames();
    for (const Change& change : kChanges) {
        for (const bool withTable : {true, false}) {
            SCOPED_TRACE(std::string(change.what) + (withTable ? "" : ", no champion table"));
            LCUAPI::SetChampionTable(withTable ? recordscenario::ChampionTable() : nullptr);
            Scenario s;
            change.apply(s);
            // One live player the client does not know: left out.
            s.route("GET", "/lol-summoner/v1/summoners", {ClientError(404)},
                    "name=" + LCUAPI::UrlEncode(names[7]));
            recordscenario::AddLiveGame(s, Options{});
            Connect(s);
            // Without a table the first picture ends the query.
            ExpectSame(LCUAPI::LOL_StateRecordFindAll, withTable ? change.gamePlayers : 0);
        }
    }
}

TEST_F(RecordQuery, EachChampionOnceASessionAndAgainAfterRediscovery) {
    Scenario s;
    Options o;
    recordscenario::AddChampSelect(s, o);
    Connect(s);
    auto count = [&](const std::string& prefix) {
        std::map<std::string, int> n;
        for (const auto& r : Requests())
            if (r.path.rfind(prefix, 0) == 0) ++n[r.path];
        return n;
    };
    std::set<int> champions;
    for (int i = 0; i < o.players; ++i)
        for (int g = 0; g < o.games; ++g) champions.insert(recordscenario::ChampionOf(i, g, o));

    ASSERT_EQ(LCUAPI::LOL_StateRecordFind().size(), 10u);
    auto asked = count("/lol-game-data/assets/v1/champions/");
    EXPECT_EQ(asked.size(), champions.size());
    for (const auto& [path, n] : asked) EXPECT_EQ(n, 1) << path;
    EXPECT_EQ(count("/lol-game-data/assets/v1/profile-icons/").size(), 10u);

    // The same session: nothing asked again.
    const std::size_t before = Requests().size();
    ASSERT_EQ(LCUAPI::LOL_StateRecordFind().size(), 10u);
    asked = count("/lol-game-data/assets/v1/champions/");
    for (const auto& [path, n] : asked) EXPECT_EQ(n, 1) << path;
    for (const auto& [path, n] : count("/lol-game-data/assets/v1/profile-icons/"))
        EXPECT_EQ(n, 1) << path;
    // Per player: the summoner (once for name, standings and games), the
    // standings, the backdrop, the games.
    EXPECT_EQ(Requests().size() - before, 2u + 10u * 4u);

    // The client found again: asked once more.
    LOL_HTTP::InitHttp(std::to_string(client_->port()), client_->token());
    ASSERT_EQ(LCUAPI::LOL_StateRecordFind().size(), 10u);
    asked = count("/lol-game-data/assets/v1/champions/");
    EXPECT_EQ(asked.size(), champions.size());
    for (const auto& [path, n] : asked) EXPECT_EQ(n, 2) << path;
}

// Hands every asker its answer and waits until all have theirs.
std::vector<std::string> FetchAll(const std::string& path, int askers) {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::string> answers;
    std::vector<std::thread> threads;
    for (int i = 0; i < askers; ++i) {
        threads.emplace_back([&] {
            LCUAPI::support::SessionCache::Fetch(
                path, LCUAPI::support::KeepChampion,
                [&](const LCUAPI::support::SessionCache::Answer& a) {
                    std::lock_guard<std::mutex> lock(mutex);
                    answers.push_back(a.text);
                    cv.notify_all();
                });
        });
    }
    for (auto& t : threads) t.join();
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait_for(lock, std::chrono::seconds(30),
                [&] { return answers.size() == static_cast<std::size_t>(askers); });
    return answers;
}

TEST_F(RecordQuery, AskersAtTheSameTimeShareOneRequest) {
    Scenario s;
    s.copy("champion.json", fs::path(FIXTURES_DIR) / "client" / "game-data-champion.1.json");
    s.route("GET", ChampionPath(1), {Response::File("champion.json").delay(400)});
    Connect(s);
    const auto answers = FetchAll(ChampionPath(1), 12);
    ASSERT_EQ(answers.size(), 12u);
    for (const auto& a : answers) EXPECT_EQ(a, ops::Fixture("game-data-champion.1.json"));
    EXPECT_EQ(client_->requests("GET", ChampionPath(1)).size(), 1u);
}

TEST_F(RecordQuery, FailedAnswersAreAskedForAgain) {
    Scenario s;
    s.copy("champion.json", fs::path(FIXTURES_DIR) / "client" / "game-data-champion.1.json");
    s.route("GET", ChampionPath(1),
            {ClientError(500), Response::File("champion.json").delay(3600), Response::Text(""),
             Response::File("champion.json")});
    Connect(s);
    const std::string good = ops::Fixture("game-data-champion.1.json");
    EXPECT_NE(FetchAll(ChampionPath(1), 1).at(0), good);  // the client's error
    EXPECT_EQ(FetchAll(ChampionPath(1), 1).at(0), "");    // too late
    EXPECT_EQ(FetchAll(ChampionPath(1), 1).at(0), "");    // empty
    EXPECT_EQ(FetchAll(ChampionPath(1), 1).at(0), good);
    EXPECT_EQ(FetchAll(ChampionPath(1), 1).at(0), good);  // kept
    // The late answer is logged when the client has sent it.
    for (int i = 0; i < 200 && client_->requests("GET", ChampionPath(1)).size() < 4; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(client_->requests("GET", ChampionPath(1)).size(), 4u);
}

}  // namespace
