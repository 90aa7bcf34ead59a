// The champion-select session (/lol-champ-select/v1/session).
#pragma once

#include <cstdint>

#include "json/Record.h"

// Builds the record types of a champion-select session from field lists, each a macro that applies
// F to a type and a member name. Small records come first and the two session roots last, because
// a root's list names the records nested in it. Both roots expand the same LOL_SESSION_FIELDS_OF,
// so a field added there appears in both. They differ only in the types passed for actions,
// benchChampionIds, theirTeam and trades: SessionRootobject types the actions and leaves the other
// three as lists of lol::Any, while DLDsessionRootobject does the reverse.
#define LOL_SESSION_ACTION_FIELDS(F, K, N) \
    F(std::int32_t, actorCellId)           \
    F(std::int32_t, championId)            \
    F(bool, completed)                     \
    F(std::int32_t, id)                    \
    F(bool, isAllyAction)                  \
    F(bool, isInProgress)                  \
    F(std::int32_t, pickTurn)              \
    F(lol::Text, type)
// The list is handed over by name, without parentheses, so it is not expanded until LOL_RECORD
// supplies its own F, K and N. Every line of a list but the last must end in a backslash, and a //
// comment inside one would swallow the fields after it. A type with a bare comma, such as a map of
// two types, would be split into two macro arguments; lol::List<lol::List<Action>> has none and
// passes whole. In SessionRootobject that nesting makes actions a list of lists, so reaching one
// Action takes two loops.
LOL_RECORD(Action, LOL_SESSION_ACTION_FIELDS)

// A side's member; the session variant holds the other side's summoner id
// in 32 bits.
#define LOL_SESSION_MEMBER_FIELDS_OF(F, K, N, SummonerIdType) \
    F(lol::Text, assignedPosition)                            \
    F(std::int32_t, cellId)                                   \
    F(std::int32_t, championId)                               \
    F(std::int32_t, championPickIntent)                       \
    F(lol::Text, entitledFeatureType)                         \
    F(std::int32_t, selectedSkinId)                           \
    F(std::int32_t, spell1Id)                                 \
    F(std::int32_t, spell2Id)                                 \
    F(SummonerIdType, summonerId)                             \
    F(std::int32_t, team)                                     \
    F(std::int32_t, wardSkinId)
#define LOL_SESSION_MYTEAM_FIELDS(F, K, N) LOL_SESSION_MEMBER_FIELDS_OF(F, K, N, std::int64_t)
#define LOL_SESSION_THEIRTEAM_FIELDS(F, K, N) LOL_SESSION_MEMBER_FIELDS_OF(F, K, N, std::int32_t)
LOL_RECORD(Myteam, LOL_SESSION_MYTEAM_FIELDS)
LOL_RECORD(Theirteam, LOL_SESSION_THEIRTEAM_FIELDS)

#define LOL_SESSION_TRADE_FIELDS(F, K, N) \
    F(std::int32_t, cellId)               \
    F(std::int32_t, id)                   \
    F(lol::Text, state)
LOL_RECORD(Trade, LOL_SESSION_TRADE_FIELDS)

#define LOL_SESSION_BANS_FIELDS(F, K, N) \
    F(lol::List<lol::Any>, myTeamBans)   \
    F(std::int32_t, numBans)             \
    F(lol::List<lol::Any>, theirTeamBans)
LOL_RECORD(Bans, LOL_SESSION_BANS_FIELDS)

#define LOL_SESSION_CHATDETAILS_FIELDS(F, K, N) \
    F(lol::Text, chatRoomName)                  \
    F(lol::Text, chatRoomPassword)
LOL_RECORD(Chatdetails, LOL_SESSION_CHATDETAILS_FIELDS)

#define LOL_SESSION_ENTITLEDFEATURESTATE_FIELDS(F, K, N) \
    F(std::int32_t, additionalRerolls)                   \
    F(lol::List<lol::Any>, unlockedSkinIds)
LOL_RECORD(Entitledfeaturestate, LOL_SESSION_ENTITLEDFEATURESTATE_FIELDS)

#define LOL_SESSION_TIMER_FIELDS(F, K, N)    \
    F(std::int32_t, adjustedTimeLeftInPhase) \
    F(std::int64_t, internalNowInEpochMs)    \
    F(bool, isInfinite)                      \
    F(lol::Text, phase)                      \
    F(std::int32_t, totalTimeInPhase)
LOL_RECORD(Timer, LOL_SESSION_TIMER_FIELDS)

// The 27 keys of a session; the variant types four of its lists otherwise.
#define LOL_SESSION_FIELDS_OF(F, K, N, ActionsType, BenchType, TheirTeamType, TradesType) \
    F(ActionsType, actions)                                                               \
    F(bool, allowBattleBoost)                                                             \
    F(bool, allowDuplicatePicks)                                                          \
    F(bool, allowLockedEvents)                                                            \
    F(bool, allowRerolling)                                                               \
    F(bool, allowSkinSelection)                                                           \
    F(lol::Rec<Bans>, bans)                                                               \
    F(BenchType, benchChampionIds)                                                        \
    F(bool, benchEnabled)                                                                 \
    F(std::int32_t, boostableSkinCount)                                                   \
    F(lol::Rec<Chatdetails>, chatDetails)                                                 \
    F(std::int32_t, counter)                                                              \
    F(lol::Rec<Entitledfeaturestate>, entitledFeatureState)                               \
    F(std::int64_t, gameId)                                                               \
    F(bool, hasSimultaneousBans)                                                          \
    F(bool, hasSimultaneousPicks)                                                         \
    F(bool, isCustomGame)                                                                 \
    F(bool, isSpectating)                                                                 \
    F(std::int32_t, localPlayerCellId)                                                    \
    F(std::int32_t, lockedEventIndex)                                                     \
    F(lol::List<Myteam>, myTeam)                                                          \
    F(std::int32_t, recoveryCounter)                                                      \
    F(std::int32_t, rerollsRemaining)                                                     \
    F(bool, skipChampionSelect)                                                           \
    F(TheirTeamType, theirTeam)                                                           \
    F(lol::Rec<Timer>, timer)                                                             \
    F(TradesType, trades)

#define LOL_SESSION_ROOTOBJECT_FIELDS(F, K, N)                                        \
    LOL_SESSION_FIELDS_OF(F, K, N, lol::List<lol::List<Action>>, lol::List<lol::Any>, \
                          lol::List<lol::Any>, lol::List<lol::Any>)
LOL_RECORD(SessionRootobject, LOL_SESSION_ROOTOBJECT_FIELDS)

#define LOL_DLDSESSION_ROOTOBJECT_FIELDS(F, K, N)                                \
    LOL_SESSION_FIELDS_OF(F, K, N, lol::List<lol::Any>, lol::List<std::int32_t>, \
                          lol::List<Theirteam>, lol::List<Trade>)
LOL_RECORD(DLDsessionRootobject, LOL_DLDSESSION_ROOTOBJECT_FIELDS)
