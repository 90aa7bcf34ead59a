// The texts of the player pop-up: the chat summary, the game-chat line, the
// horse rank, the most played champion, and the mode filter of a match list.
#pragma once

#include <QList>
#include <QString>
#include <vector>

#include "link/ops/LCUAPI_Teams.h"

namespace RecordSummary {

// A number as views and chat texts show it: the shortest single-precision
// text, with the current locale's decimal separator.
QString NumberText(float value);

// The horse rank of a KDA.
QString compute(float KDA);

// The matches of a queue id ("全部": all), in the given order.
std::vector<Matchobject> OfQueue(const std::vector<Matchobject>& matches, const std::string& queue);

// "常玩英雄: " and the champion played most (the first of equals in list
// order); empty for an empty list.
QString OftenPlay(const std::vector<Matchobject>& listed);

// The summary posted into the champion-select chat, lines joined by CR LF.
QString ChatSummary(const PlayerInfoobject& player, const std::vector<Matchobject>& counted,
                    bool IsSendHorse);

// The one line typed into the game's chat.
QString GameChatLine(const PlayerInfoobject& player, const std::vector<Matchobject>& counted);

}  // namespace RecordSummary
