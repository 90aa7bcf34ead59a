/*
 * Builds fake-client scenarios in which nearly everything follows from a player, game or champion
 * index. Nothing is random, so a test can call the same functions again to work out what it should
 * have received. AddChampSelect and AddLiveGame are two ways in: one lists the players as messages
 * in a chat room, the other ties recorded in-game names to them, and both then rely on AddPlayers
 * for the per-player answers. AddLiveData fills the scenario of the in-game service. Recorded
 * fixtures supply the shape of the larger answers, and every route carries the delay from Options.
 */
#include "RecordScenario.h"

#include <cstdio>
#include <filesystem>

#include "LCUAPI.h"

namespace recordscenario {
namespace {

namespace fs = std::filesystem;
using testpeers::Response;

// Throws when the fixture is not valid JSON, so a broken recording ends the test instead of giving
// empty data.
nlohmann::json Fixture(const std::string& name) {
    return nlohmann::json::parse(testpeers::ReadFile(fs::path(FIXTURES_DIR) / "client" / name));
}

Response Delayed(Response r, const Options& o) {
    return r.delay(o.delayMs);
}

// Position i belongs to entry i of the recorded allPlayers, which is how ChampionTable pairs them.
// Changing the order of one means changing the other.
const char* const kLiveChampionIds[] = {"24", "91",  "38",  "51", "143",
                                        "58", "234", "104", "21", "99"};

}  // namespace

// PlayerId(1) is "4100007919". The numbers do not fit a signed 32-bit int, so they are handled as
// long long.
std::string PlayerId(int i) {
    return std::to_string(4100000000LL + 7919LL * i);
}

// The fixed names include spaces, Chinese and Greek, which puts encoding to the test. From index
// 10 on they are generated, as in "player 10".
std::string PlayerName(int i) {
    static const char* const names[] = {"Laraka", "小明同学",   "pee woo woo",  "Ιωάννης",
                                        "nioini", "白银守门员", "baked mankey", "Ryan2958p",
                                        "kelnex", "Meroqie"};
    return i < 10 ? names[i] : "player " + std::to_string(i);
}

// The index is padded to twelve digits, so player 7 ends in 000000000007 and the text has the 36
// characters of a UUID.
std::string Puuid(int i) {
    char text[64];
    std::snprintf(text, sizeof text, "f24aa74e-3c17-5c31-899f-%012d", i);
    return text;
}

// Gives ids from 1 to o.champions, which must be above zero. The game / 10 term breaks up
// repetition: with 30 champions, player 0 gets champion 1 in game 0 but (30 + 1) % 30 + 1 = 2 in
// game 10.
int ChampionOf(int player, int game, const Options& o) {
    return 1 + (player * 7 + game * 3 + game / 10) % o.champions;
}

// One message per entry, in the order given. The counter keeps message ids distinct even if a
// player appears twice.
nlohmann::json JoinedRoom(const std::vector<int>& players) {
    nlohmann::json messages = nlohmann::json::array();
    int n = 0;
    for (int i : players) {
        const std::string from = PlayerId(i);
        messages.push_back({{"body", "joined_room"},
                            {"fromId", from},
                            {"fromPid", from + "@champ-select.pvp.net"},
                            {"fromSummonerId", std::stoll(from)},
                            {"id", "1643973133456:" + std::to_string(++n)},
                            {"isHistorical", false},
                            {"timestamp", "2022-02-04T11:12:13.456Z"},
                            {"type", "system"}});
    }
    return messages;
}

void AddPlayers(testpeers::Scenario& s, const Options& o) {
    const nlohmann::json summonerShape = Fixture("summoner-by-id.1.json");
    for (int i = 0; i < o.players; ++i) {
        const std::string id = PlayerId(i);
        const int icon = 4500 + i;
        // A fresh copy for each player: fields not set below keep their recorded values, and
        // nothing carries over from the player before.
        nlohmann::json summoner = summonerShape;
        summoner["displayName"] = PlayerName(i);
        summoner["internalName"] = PlayerName(i);
        summoner["summonerId"] = std::stoll(id);
        summoner["accountId"] = 220000000 + i;
        summoner["puuid"] = Puuid(i);
        summoner["profileIconId"] = icon;
        s.route("GET", "/lol-summoner/v1/summoners/" + id, {Delayed(Response::Json(summoner), o)});
        nlohmann::json queues = nlohmann::json::array();
        static const char* const tiers[] = {"GOLD", "UNRANKED", "DIAMOND", "IRON", "CHALLENGER"};
        queues.push_back({{"queueType", "RANKED_SOLO_5x5"},
                          {"tier", tiers[i % 5]},
                          {"division", i % 2 ? "II" : "IV"},
                          {"leaguePoints", 10 * i}});
        // Shifted by two so that a player's queues differ in tier: player 1 is UNRANKED in solo
        // and IRON in flex, player 4 CHALLENGER and UNRANKED.
        queues.push_back({{"queueType", "RANKED_FLEX_SR"},
                          {"tier", tiers[(i + 2) % 5]},
                          {"division", "I"},
                          {"leaguePoints", 3 * i}});
        s.route("GET", "/lol-ranked/v1/ranked-stats/" + Puuid(i),
                {Delayed(Response::Json({{"queues", queues}}), o)});
        s.route("GET", "/lol-collections/v1/inventories/" + id + "/backdrop",
                {Delayed(Response::Json({{"profileIconId", icon}, {"summonerId", std::stoll(id)}}),
                         o)});
        s.route("GET", "/lol-game-data/assets/v1/profile-icons/" + std::to_string(icon) + ".jpg",
                {Delayed(Response::Text("JPG-" + std::to_string(icon)).type("image/jpeg"), o)});
        nlohmann::json games = nlohmann::json::array();
        for (int g = 0; g < o.games; ++g) {
            // Game ids stay distinct between players up to 100 games each: game 3 of player 2 is
            // 5900000203. Queues for games 0 to 4 run 450, 430, 440, 420, 450. Player 0, and game
            // 0 of everyone, has zero deaths, so a ratio over deaths meets a zero there. A game is
            // lost when i + g divides by 3.
            games.push_back({{"gameId", 5900000000LL + 100LL * i + g},
                             {"queueId", (g % 4 == 0) ? 450 : 420 + 10 * (g % 3)},
                             {"gameMode", "CLASSIC"},
                             {"participants",
                              {{{"championId", ChampionOf(i, g, o)},
                                {"participantId", 1},
                                {"spell1Id", 4},
                                {"spell2Id", g % 2 ? 14 : 7},
                                {"stats",
                                 {{"assists", (i + 2 * g) % 13},
                                  {"deaths", (i * g) % 7},
                                  {"kills", (3 * i + g) % 11},
                                  {"win", (i + g) % 3 != 0}}}}}}});
        }
        s.route("GET", "/lol-match-history/v1/products/lol/" + Puuid(i) + "/matches",
                {Delayed(Response::Json({{"accountId", 220000000 + i},
                                         {"games", {{"gameCount", games.size()}, {"games", games}}},
                                         {"platformId", "TW2"}}),
                         o)});
    }
    const nlohmann::json championShape = Fixture("game-data-champion.1.json");
    // Covers the same range, 1 to o.champions, that ChampionOf draws from, so each champion in a
    // match history has its data here.
    for (int c = 1; c <= o.champions; ++c) {
        nlohmann::json champion = championShape;
        champion["id"] = c;
        champion["name"] = "英雄" + std::to_string(c);
        champion["title"] = "称号 " + std::to_string(c);
        s.route("GET", "/lol-game-data/assets/v1/champions/" + std::to_string(c) + ".json",
                {Delayed(Response::Json(champion), o)});
    }
    s.routeRegex("GET", R"(/lol-game-data/assets/v1/champion-icons/[0-9]+\.png)",
                 {Delayed(Response::Text("PNG").type("image/png"), o)});
}

void AddChampSelect(testpeers::Scenario& s, const Options& o) {
    // An ordinary chat comes first, so the room has to be found by its type and not by its
    // position.
    s.route(
        "GET", "/lol-chat/v1/conversations",
        {Delayed(
            Response::Json(
                {{{"id", "aaaa@pvp.net"}, {"password", ""}, {"type", "chat"}},
                 {{"id", kRoom}, {"password", "Cw1X6pPDxUwELpty"}, {"type", "championSelect"}}}),
            o)});
    // All players of the scenario join the room, in index order.
    std::vector<int> all;
    for (int i = 0; i < o.players; ++i) all.push_back(i);
    s.route("GET", std::string("/lol-chat/v1/conversations/") + kRoom + "/messages",
            {Delayed(Response::Json(JoinedRoom(all)), o)});
    AddPlayers(s, o);
}

// Keeps the order of the recording, because AddLiveGame matches names to players by position.
std::vector<std::string> LiveNames() {
    std::vector<std::string> names;
    const nlohmann::json game = Fixture("liveclientdata-allgamedata.ranked.1.json");
    for (const auto& p : game.at("allPlayers"))
        names.push_back(p.at("summonerName").get<std::string>());
    return names;
}

void AddLiveData(testpeers::Scenario& live, const Options& o) {
    live.copy("allgamedata.json",
              fs::path(FIXTURES_DIR) / "client" / "liveclientdata-allgamedata.ranked.1.json");
    live.route("GET", "/liveclientdata/allgamedata",
               {Delayed(Response::File("allgamedata.json"), o)});
}

void AddLiveGame(testpeers::Scenario& client, const Options& o) {
    const auto names = LiveNames();
    // Stops at the shorter of the two lists; AddPlayers below still covers all o.players.
    for (int i = 0; i < o.players && i < static_cast<int>(names.size()); ++i) {
        // The path is the same for each player and only the query tells them apart. The name is
        // encoded with LCUAPI::UrlEncode so that it matches requests encoded the same way. The
        // answer carries PlayerName(i), not the recorded name, which shows which of the two a
        // caller displays.
        client.route("GET", "/lol-summoner/v1/summoners",
                     {Delayed(Response::Json({{"displayName", PlayerName(i)},
                                              {"puuid", Puuid(i)},
                                              {"summonerId", std::stoll(PlayerId(i))}}),
                              o)},
                     "name=" + LCUAPI::UrlEncode(names[i]));
    }
    AddPlayers(client, o);
}

std::shared_ptr<const Hero_ListRootobject> ChampionTable() {
    auto table = std::make_shared<Hero_ListRootobject>();
    // The list is optional and has to be created before the first push_back.
    table->hero.emplace();
    const auto players = Fixture("liveclientdata-allgamedata.ranked.1.json").at("allPlayers");
    for (std::size_t i = 0; i < players.size() && i < std::size(kLiveChampionIds); ++i) {
        // Leaves out the fifth player's champion, id 143, so a lookup in this table also meets a
        // champion it does not hold.
        if (i == 4) continue;
        Hero h;
        h.heroId = kLiveChampionIds[i];
        h.name = players[i].at("championName").get<std::string>();
        table->hero->push_back(h);
    }
    return table;
}

}  // namespace recordscenario
