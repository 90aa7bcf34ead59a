// Game flow and champion select: the phase, the ready check, the pick.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "json/Record.h"

// The body of the champion pick: the champion id and nothing else.
#define PICK_ACTION_BODY_FIELDS(F, K, N) F(std::int32_t, championId)
LOL_RECORD(PickActionBody, PICK_ACTION_BODY_FIELDS)

namespace LCUAPI {

// The game-flow phase with every double quote removed ("" when the client is gone).
std::string LOL_GameState();

// The phase, and whether the client answered at all: false for no answer
// (no relay, no connection, time-out, empty body) and for a refused token
// (an error object with httpStatus 401), which both call for discovery.
struct GameStateRead {
    std::string phase;
    bool answered = false;
};
GameStateRead LOL_ReadGameState();
// Ready-check answers; the client's response with every double quote removed.
std::string LOL_AcceptMatch();
std::string LOL_DeclineMatch();
// The local player's champion id in decimal, or "0". Raises LinkError when the
// session has no team list.
std::string LOL_GetSelectHero();
// Puts champion id on the local player's action; returns at once, the work runs
// in the background (lol::RunAsync).
void LOL_ChooseHeroes(std::int32_t id);

// Chinese status text of a phase; an unknown phase shows elided.
std::string GameToState(std::string_view phase);

// text when it has at most maxChars characters, else its first maxChars
// followed by "…": what a status line or log line shows of an answer.
std::string Elided(std::string_view text, std::size_t maxChars = 32);

}  // namespace LCUAPI
