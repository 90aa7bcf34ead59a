// The client's full data of one champion (game-data assets). Only the name
// and title are used; every other field still takes part in the read.
#pragma once

#include <cstdint>

#include "json/Record.h"

// Describes one champion as a tree of records, declared from the leaves up to HeroRootobject,
// which holds the skins, the passive and the spells. A skin holds its emblems, skin lines and
// chromas, and a chroma its descriptions and rarities; a spell holds its coefficients, effect
// amounts and ammo. A new record must therefore stand above the first list that uses it. Member
// names inside a list are expanded only where LOL_RECORD is used, so the lifting of the `small`
// macro has to span the Emblempath record as well as its list.
#define LOL_TACTICALINFO_FIELDS(F, K, N) \
    F(std::int32_t, style)               \
    F(std::int32_t, difficulty)          \
    F(lol::Text, damageType)
// These records live in the global namespace, so each name must be unique among the headers
// included together. The live-data header includes this one and reuses Passive, so a second global
// Passive there would not compile. In the lists, lol::Rec wraps a single nested record, lol::List
// a sequence, and lol::Any stands where no record type is given. F, K and N are macro parameters:
// a field or type with exactly one of those names would be replaced during expansion.
LOL_RECORD(Tacticalinfo, LOL_TACTICALINFO_FIELDS)

#define LOL_PLAYSTYLEINFO_FIELDS(F, K, N) \
    F(std::int32_t, damage)               \
    F(std::int32_t, durability)           \
    F(std::int32_t, crowdControl)         \
    F(std::int32_t, mobility)             \
    F(std::int32_t, utility)
LOL_RECORD(Playstyleinfo, LOL_PLAYSTYLEINFO_FIELDS)

// Also the passive ability of the live game data.
#define LOL_PASSIVE_FIELDS(F, K, N)     \
    F(lol::Text, name)                  \
    F(lol::Text, abilityIconPath)       \
    F(lol::Text, abilityVideoPath)      \
    F(lol::Text, abilityVideoImagePath) \
    F(lol::Text, description)
LOL_RECORD(Passive, LOL_PASSIVE_FIELDS)

// Windows headers (rpcndr.h) define `small` as a macro; keep the member's
// own name by lifting the macro around this record only.
#pragma push_macro("small")
#undef small
#define LOL_EMBLEMPATH_FIELDS(F, K, N) \
    F(lol::Text, large)                \
    F(lol::Text, small)
LOL_RECORD(Emblempath, LOL_EMBLEMPATH_FIELDS)
#pragma pop_macro("small")

// The emblem's positions: every key is skipped.
#define LOL_POSITIONS_FIELDS(F, K, N)
// A record without fields leaves the visitor's parameter and alias unused.
#ifdef __GNUC__
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-local-typedefs"
#endif
LOL_RECORD(Positions, LOL_POSITIONS_FIELDS)
#ifdef __GNUC__
#pragma GCC diagnostic pop
#endif

#define LOL_EMBLEM_FIELDS(F, K, N)      \
    F(lol::Text, name)                  \
    F(lol::Rec<Emblempath>, emblemPath) \
    F(lol::Rec<Positions>, positions)
LOL_RECORD(Emblem, LOL_EMBLEM_FIELDS)

#define LOL_SKINLINE_FIELDS(F, K, N) F(std::int32_t, id)
LOL_RECORD(Skinline, LOL_SKINLINE_FIELDS)

#define LOL_DESCRIPTION_FIELDS(F, K, N) \
    F(lol::Text, region)                \
    F(lol::Text, description)
LOL_RECORD(Description, LOL_DESCRIPTION_FIELDS)

#define LOL_RARITY_FIELDS(F, K, N) \
    F(lol::Text, region)           \
    F(std::int32_t, rarity)
LOL_RECORD(Rarity, LOL_RARITY_FIELDS)

#define LOL_CHROMA_FIELDS(F, K, N)          \
    F(std::int32_t, id)                     \
    F(lol::Text, name)                      \
    F(lol::Text, chromaPath)                \
    F(lol::List<std::string>, colors)       \
    F(lol::List<Description>, descriptions) \
    F(lol::List<Rarity>, rarities)
LOL_RECORD(Chroma, LOL_CHROMA_FIELDS)

#define LOL_SKIN_FIELDS(F, K, N)           \
    F(std::int32_t, id)                    \
    F(bool, isBase)                        \
    F(lol::Text, name)                     \
    F(lol::Text, splashPath)               \
    F(lol::Text, uncenteredSplashPath)     \
    F(lol::Text, tilePath)                 \
    F(lol::Text, loadScreenPath)           \
    F(lol::Text, skinType)                 \
    F(lol::Text, rarity)                   \
    F(bool, isLegacy)                      \
    F(lol::Any, splashVideoPath)           \
    F(lol::Any, collectionSplashVideoPath) \
    F(lol::Any, featuresText)              \
    F(lol::Text, chromaPath)               \
    F(lol::List<Emblem>, emblems)          \
    F(std::int32_t, regionRarityId)        \
    F(lol::Text, rarityGemPath)            \
    F(lol::List<Skinline>, skinLines)      \
    F(lol::Text, description)              \
    F(lol::Text, loadScreenVintagePath)    \
    F(lol::List<Chroma>, chromas)
LOL_RECORD(Skin, LOL_SKIN_FIELDS)

#define LOL_COEFFICIENTS_FIELDS(F, K, N) \
    F(float, coefficient1)               \
    F(float, coefficient2)
LOL_RECORD(Coefficients, LOL_COEFFICIENTS_FIELDS)

#define LOL_EFFECTAMOUNTS_FIELDS(F, K, N) \
    F(lol::List<float>, Effect1Amount)    \
    F(lol::List<float>, Effect2Amount)    \
    F(lol::List<float>, Effect3Amount)    \
    F(lol::List<float>, Effect4Amount)    \
    F(lol::List<float>, Effect5Amount)    \
    F(lol::List<float>, Effect6Amount)    \
    F(lol::List<float>, Effect7Amount)    \
    F(lol::List<float>, Effect8Amount)    \
    F(lol::List<float>, Effect9Amount)    \
    F(lol::List<float>, Effect10Amount)
LOL_RECORD(Effectamounts, LOL_EFFECTAMOUNTS_FIELDS)

#define LOL_AMMO_FIELDS(F, K, N)          \
    F(lol::List<float>, ammoRechargeTime) \
    F(lol::List<std::int32_t>, maxAmmo)
LOL_RECORD(Ammo, LOL_AMMO_FIELDS)

#define LOL_SPELL_FIELDS(F, K, N)             \
    F(lol::Text, spellKey)                    \
    F(lol::Text, name)                        \
    F(lol::Text, abilityIconPath)             \
    F(lol::Text, abilityVideoPath)            \
    F(lol::Text, abilityVideoImagePath)       \
    F(lol::Text, cost)                        \
    F(lol::Text, cooldown)                    \
    F(lol::Text, description)                 \
    F(lol::Text, dynamicDescription)          \
    F(lol::List<float>, range)                \
    F(lol::List<float>, costCoefficients)     \
    F(lol::List<float>, cooldownCoefficients) \
    F(lol::Rec<Coefficients>, coefficients)   \
    F(lol::Rec<Effectamounts>, effectAmounts) \
    F(lol::Rec<Ammo>, ammo)                   \
    F(std::int32_t, maxLevel)
LOL_RECORD(Spell, LOL_SPELL_FIELDS)

#define LOL_HEROROOTOBJECT_FIELDS(F, K, N)          \
    F(std::int32_t, id)                             \
    F(lol::Text, name)                              \
    F(lol::Text, alias)                             \
    F(lol::Text, title)                             \
    F(lol::Text, shortBio)                          \
    F(lol::Rec<Tacticalinfo>, tacticalInfo)         \
    F(lol::Rec<Playstyleinfo>, playstyleInfo)       \
    F(lol::Text, squarePortraitPath)                \
    F(lol::Text, stingerSfxPath)                    \
    F(lol::Text, chooseVoPath)                      \
    F(lol::Text, banVoPath)                         \
    F(lol::List<std::string>, roles)                \
    F(lol::List<lol::Any>, recommendedItemDefaults) \
    F(lol::List<Skin>, skins)                       \
    F(lol::Rec<Passive>, passive)                   \
    F(lol::List<Spell>, spells)
LOL_RECORD(HeroRootobject, LOL_HEROROOTOBJECT_FIELDS)
