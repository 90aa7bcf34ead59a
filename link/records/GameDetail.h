// The client's detail of one game: the game itself, with the history's
// participant records repeated as records of this namespace and the teams
// typed as records.
#pragma once

#include <cstdint>

#include "json/Record.h"
#include "records/MatchHistory.h"

namespace LOL1 {

LOL_MATCH_SHARED_RECORDS

// `firstDargon` is the client's own spelling of the key.
#define LOL_DETAIL_TEAM_FIELDS(F, K, N)   \
    F(lol::List<lol::Any>, bans)          \
    F(std::int32_t, baronKills)           \
    F(std::int32_t, dominionVictoryScore) \
    F(std::int32_t, dragonKills)          \
    F(bool, firstBaron)                   \
    F(bool, firstBlood)                   \
    F(bool, firstDargon)                  \
    F(bool, firstInhibitor)               \
    F(bool, firstTower)                   \
    F(std::int32_t, inhibitorKills)       \
    F(std::int32_t, riftHeraldKills)      \
    F(std::int32_t, teamId)               \
    F(std::int32_t, towerKills)           \
    F(std::int32_t, vilemawKills)         \
    F(lol::Text, win)
LOL_RECORD(Team, LOL_DETAIL_TEAM_FIELDS)

#define LOL_DETAIL_ROOTOBJECT_FIELDS(F, K, N) LOL_MATCH_GAME_FIELDS_OF(F, K, N, lol::List<Team>)
LOL_RECORD(HistoryRootobject, LOL_DETAIL_ROOTOBJECT_FIELDS)

}  // namespace LOL1
