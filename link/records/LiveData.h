// The running game's live-data answer (/liveclientdata/allgamedata): the
// local player, every player, the events so far and the game's own data.
#pragma once

#include <cstdint>

#include "json/Record.h"
#include "records/ChampionData.h"

// ---- the local player ------------------------------------------------------

#define LOL_LIVE_ABILITY_FIELDS(F, K, N) \
    F(std::int32_t, abilityLevel)        \
    F(lol::Text, displayName)            \
    F(lol::Text, id)                     \
    F(lol::Text, rawDescription)         \
    F(lol::Text, rawDisplayName)
// Four separate types from one field list: a field added to the list reaches all four, yet a value
// of one type cannot be assigned to another by mistake. They must stand before Abilities, whose
// members carry the same names; inside that record the bare name would mean the member, so its
// list writes ::Q and the like to reach the global type. The names do not collide with the macro
// parameters F, K and N, so they pass through the expansion unchanged. A macro with one of these
// single-letter names, defined before this header, would break the declarations.
LOL_RECORD(Q, LOL_LIVE_ABILITY_FIELDS)
LOL_RECORD(W, LOL_LIVE_ABILITY_FIELDS)
LOL_RECORD(E, LOL_LIVE_ABILITY_FIELDS)
LOL_RECORD(R, LOL_LIVE_ABILITY_FIELDS)

// Each member is named like its record type, so the types are qualified;
// the passive ability is the champion-data record.
#define LOL_LIVE_ABILITIES_FIELDS(F, K, N) \
    F(lol::Rec<::E>, E)                    \
    F(lol::Rec<::Passive>, Passive)        \
    F(lol::Rec<::Q>, Q)                    \
    F(lol::Rec<::R>, R)                    \
    F(lol::Rec<::W>, W)
LOL_RECORD(Abilities, LOL_LIVE_ABILITIES_FIELDS)

#define LOL_LIVE_CHAMPIONSTATS_FIELDS(F, K, N) \
    F(float, abilityHaste)                     \
    F(float, abilityPower)                     \
    F(float, armor)                            \
    F(float, armorPenetrationFlat)             \
    F(float, armorPenetrationPercent)          \
    F(float, attackDamage)                     \
    F(float, attackRange)                      \
    F(float, attackSpeed)                      \
    F(float, bonusArmorPenetrationPercent)     \
    F(float, bonusMagicPenetrationPercent)     \
    F(float, critChance)                       \
    F(float, critDamage)                       \
    F(float, currentHealth)                    \
    F(float, healShieldPower)                  \
    F(float, healthRegenRate)                  \
    F(float, lifeSteal)                        \
    F(float, magicLethality)                   \
    F(float, magicPenetrationFlat)             \
    F(float, magicPenetrationPercent)          \
    F(float, magicResist)                      \
    F(float, maxHealth)                        \
    F(float, moveSpeed)                        \
    F(float, omnivamp)                         \
    F(float, physicalLethality)                \
    F(float, physicalVamp)                     \
    F(float, resourceMax)                      \
    F(float, resourceRegenRate)                \
    F(lol::Text, resourceType)                 \
    F(float, resourceValue)                    \
    F(float, spellVamp)                        \
    F(float, tenacity)
LOL_RECORD(Championstats, LOL_LIVE_CHAMPIONSTATS_FIELDS)

#define LOL_LIVE_RUNE_FIELDS(F, K, N) \
    F(lol::Text, displayName)         \
    F(std::int32_t, id)               \
    F(lol::Text, rawDescription)      \
    F(lol::Text, rawDisplayName)
LOL_RECORD(Generalrune, LOL_LIVE_RUNE_FIELDS)
LOL_RECORD(Keystone, LOL_LIVE_RUNE_FIELDS)
LOL_RECORD(Primaryrunetree, LOL_LIVE_RUNE_FIELDS)
LOL_RECORD(Secondaryrunetree, LOL_LIVE_RUNE_FIELDS)
LOL_RECORD(Keystone1, LOL_LIVE_RUNE_FIELDS)
LOL_RECORD(Primaryrunetree1, LOL_LIVE_RUNE_FIELDS)
LOL_RECORD(Secondaryrunetree1, LOL_LIVE_RUNE_FIELDS)

#define LOL_LIVE_STATRUNE_FIELDS(F, K, N) \
    F(std::int32_t, id)                   \
    F(lol::Text, rawDescription)
LOL_RECORD(Statrune, LOL_LIVE_STATRUNE_FIELDS)

#define LOL_LIVE_FULLRUNES_FIELDS(F, K, N)            \
    F(lol::List<Generalrune>, generalRunes)           \
    F(lol::Rec<Keystone>, keystone)                   \
    F(lol::Rec<Primaryrunetree>, primaryRuneTree)     \
    F(lol::Rec<Secondaryrunetree>, secondaryRuneTree) \
    F(lol::List<Statrune>, statRunes)
LOL_RECORD(Fullrunes, LOL_LIVE_FULLRUNES_FIELDS)

#define LOL_LIVE_ACTIVEPLAYER_FIELDS(F, K, N) \
    F(lol::Rec<Abilities>, abilities)         \
    F(lol::Rec<Championstats>, championStats) \
    F(float, currentGold)                     \
    F(lol::Rec<Fullrunes>, fullRunes)         \
    F(std::int32_t, level)                    \
    F(lol::Text, summonerName)                \
    F(bool, teamRelativeColors)
LOL_RECORD(Activeplayer, LOL_LIVE_ACTIVEPLAYER_FIELDS)

// ---- every player ----------------------------------------------------------

#define LOL_LIVE_RUNES_FIELDS(F, K, N)             \
    F(lol::Rec<Keystone1>, keystone)               \
    F(lol::Rec<Primaryrunetree1>, primaryRuneTree) \
    F(lol::Rec<Secondaryrunetree1>, secondaryRuneTree)
LOL_RECORD(Runes, LOL_LIVE_RUNES_FIELDS)

#define LOL_LIVE_SCORES_FIELDS(F, K, N) \
    F(std::int32_t, assists)            \
    F(std::int32_t, creepScore)         \
    F(std::int32_t, deaths)             \
    F(std::int32_t, kills)              \
    F(float, wardScore)
LOL_RECORD(Scores, LOL_LIVE_SCORES_FIELDS)

#define LOL_LIVE_SUMMONERSPELL_FIELDS(F, K, N) \
    F(lol::Text, displayName)                  \
    F(lol::Text, rawDescription)               \
    F(lol::Text, rawDisplayName)
LOL_RECORD(Summonerspellone, LOL_LIVE_SUMMONERSPELL_FIELDS)
LOL_RECORD(Summonerspelltwo, LOL_LIVE_SUMMONERSPELL_FIELDS)

#define LOL_LIVE_SUMMONERSPELLS_FIELDS(F, K, N)     \
    F(lol::Rec<Summonerspellone>, summonerSpellOne) \
    F(lol::Rec<Summonerspelltwo>, summonerSpellTwo)
LOL_RECORD(Summonerspells, LOL_LIVE_SUMMONERSPELLS_FIELDS)

#define LOL_LIVE_ALLPLAYER_FIELDS(F, K, N)      \
    F(lol::Text, championName)                  \
    F(bool, isBot)                              \
    F(bool, isDead)                             \
    F(lol::List<lol::Any>, items)               \
    F(std::int32_t, level)                      \
    F(lol::Text, position)                      \
    F(lol::Text, rawChampionName)               \
    F(float, respawnTimer)                      \
    F(lol::Rec<Runes>, runes)                   \
    F(lol::Rec<Scores>, scores)                 \
    F(std::int32_t, skinID)                     \
    F(lol::Text, summonerName)                  \
    F(lol::Rec<Summonerspells>, summonerSpells) \
    F(lol::Text, team)
LOL_RECORD(Allplayer, LOL_LIVE_ALLPLAYER_FIELDS)

// ---- events and the game ---------------------------------------------------

#define LOL_LIVE_EVENT_FIELDS(F, K, N) \
    F(std::int32_t, EventID)           \
    F(lol::Text, EventName)            \
    F(float, EventTime)
LOL_RECORD(Event, LOL_LIVE_EVENT_FIELDS)

#define LOL_LIVE_EVENTS_FIELDS(F, K, N) F(lol::List<Event>, Events)
LOL_RECORD(events, LOL_LIVE_EVENTS_FIELDS)

#define LOL_LIVE_GAMEDATA_FIELDS(F, K, N) \
    F(lol::Text, gameMode)                \
    F(float, gameTime)                    \
    F(lol::Text, mapName)                 \
    F(std::int32_t, mapNumber)            \
    F(lol::Text, mapTerrain)
LOL_RECORD(Gamedata, LOL_LIVE_GAMEDATA_FIELDS)

#define LOL_LIVE_ROOTOBJECT_FIELDS(F, K, N) \
    F(lol::Rec<Activeplayer>, activePlayer) \
    F(lol::List<Allplayer>, allPlayers)     \
    F(lol::Rec<::events>, events)           \
    F(lol::Rec<Gamedata>, gameData)
LOL_RECORD(AllgamedataRootobject, LOL_LIVE_ROOTOBJECT_FIELDS)
