// A full team for the record queries on the fake client: ten players with
// twenty games each over thirty champions, in the client's answer shapes,
// for champion select (chat room) and for a running game (live data).
// Shared by the record query tests and bench/record_query.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TestPeers.h"
#include "records/ReferenceTables.h"

namespace recordscenario {

struct Options {
    int delayMs = 0;  // every answer waits this long
    int players = 10;
    int games = 20;
    int champions = 30;
};

constexpr const char* kRoom = "c1~8f3b2e41a7d05c9e6b1f4a2d3c5e7f9a0b1c2d3e@champ-select.pvp.net";

std::string PlayerId(int i);  // summoner id, beyond 32 bits
std::string PlayerName(int i);
std::string Puuid(int i);
int ChampionOf(int player, int game, const Options& options);  // champion id of a game

// Everything the own-team query asks for; "joined_room" from every player
// in order.
void AddChampSelect(testpeers::Scenario& client, const Options& options);
// The recorded ten-player game, for the live-data peer.
void AddLiveData(testpeers::Scenario& live, const Options& options);
// The client side of that game: the summoner-by-name answers and AddPlayers.
void AddLiveGame(testpeers::Scenario& client, const Options& options);
// The per-player answers (summoner, standings, backdrop, icon, history)
// and the champion data and icons.
void AddPlayers(testpeers::Scenario& client, const Options& options);
// The chat messages: "joined_room" from each of these players, in order.
nlohmann::json JoinedRoom(const std::vector<int>& players);
// The champion table the game query names champions by: every champion of
// the recorded game once, but for the fifth player's (so that player's
// card falls back to the profile picture).
std::shared_ptr<const Hero_ListRootobject> ChampionTable();
// The live game's players' names as recorded, in order.
std::vector<std::string> LiveNames();

}  // namespace recordscenario
