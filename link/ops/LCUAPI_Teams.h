// The players of the current champion select or game, with their records.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "LCUAPI_Players.h"
#include "json/Record.h"
#include "records/ReferenceTables.h"

// One player of the record board.
#define PLAYERINFOOBJECT_FIELDS(F, K, N) \
    F(std::int64_t, GameId)              \
    F(float, KDA)                        \
    F(lol::Text, name)                   \
    F(lol::Text, team)                   \
    F(lol::Bytes, head)                  \
    F(lol::Text, FID)                    \
    F(lol::Text, SummonerId)             \
    F(lol::Text, SOLO)                   \
    F(lol::Text, FLEX)                   \
    F(lol::List<Matchobject>, Match)     \
    F(lol::List<std::string>, Names)
LOL_RECORD(PlayerInfoobject, PLAYERINFOOBJECT_FIELDS)

namespace LCUAPI {

using PlayerMap = lol::OrderedMap<std::string, PlayerInfoobject>;

// The own team of champion select, found through its chat room. Never raises:
// an error ends the query with the players found so far.
PlayerMap LOL_StateRecordFind();
// Every player of the running game, from the game's live data. Never raises.
PlayerMap LOL_StateRecordFindAll();

// The champion table that the all-players query matches champion names in;
// the model hands it over once it has loaded it.
void SetChampionTable(std::shared_ptr<const Hero_ListRootobject> table);
std::shared_ptr<const Hero_ListRootobject> ChampionTable();

// A name as the summoner-by-name query carries it.
std::string UrlEncode(std::string_view text);

}  // namespace LCUAPI
