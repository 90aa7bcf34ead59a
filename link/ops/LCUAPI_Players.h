// Looking up one player by summoner id, and the helpers that rate a player.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/Record.h"

namespace match {

// One played game of one player, as the record board and the match list show it.
// The field macro is X here: one field is itself named F.
#define MATCHOBJECT_FIELDS(X, K, N) \
    X(std::int64_t, gameId)         \
    X(std::int32_t, queueId)        \
    X(lol::Text, heroname)          \
    X(bool, win)                    \
    X(std::int32_t, kills)          \
    X(std::int32_t, deaths)         \
    X(std::int32_t, assists)        \
    X(std::int32_t, D)              \
    X(std::int32_t, F)
LOL_RECORD(Matchobject, MATCHOBJECT_FIELDS)

}  // namespace match

using match::Matchobject;

namespace LCUAPI {

// Every lookup raises LinkError when an answer it needs does not read.

// Display name; "查询失败" when the client answers with an error; absent when
// the summoner has none.
lol::Text LOL_NameFind(const std::string& SummonerId);
// (flexible standing, solo/duo standing).
std::pair<std::string, std::string> LOL_GradeFind(const std::string& SummonerId);
// The profile-icon picture; none on a client error or a failed picture request.
lol::Bytes LOL_HeadImgFind(const std::string& summonerId);
// Recent games in the client's order.
std::vector<Matchobject> LOL_FindRecord(const std::string& SummonerId);
// Champion name and title joined by one space, or "查询失败".
std::string LOL_idFindYX(std::int32_t championId);

// The rest of the client's player API.
std::string LOL_GetCurrentSummoner();
std::vector<lol::Text> LOL_GetMatchNames(std::int64_t gameid);
std::vector<lol::OrderedMap<std::string, std::string>> LOL_GetYlist123();
void LOL_GaET();

// (kills + assists) / deaths * 3, to two places; 0 without deaths.
float GetKda(float kills, float deaths, float assists);
// Win rate in percent, to one place; 0 without games.
float GetWP(float wins, float games);
// Chinese tier name; an unknown tier comes back unchanged.
std::string GradeTo(std::string_view tier);
// Mode name -> queue id ("全部" for every queue), in the mode tabs' order.
const lol::OrderedMap<std::string, std::string>& GameModes();

}  // namespace LCUAPI
