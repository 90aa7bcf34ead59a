// The player lookups cut at their requests, so that the record query can
// run them at once and the single lookups still run them in a row.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "LCUAPI_Players.h"
#include "LOL_HTTP.h"
#include "records/MatchHistory.h"

namespace LCUAPI::steps {

using Answer = LOL_HTTP::HttpResult;
using LogSink = std::function<void(const std::string&)>;
// GET path, then go on with its answer (at once or later, on any thread).
using Fetch = std::function<void(const std::string& path, std::function<void(const Answer&)> then)>;

// The summoner answer that LOL_NameFind, LOL_GradeFind and LOL_FindRecord
// each start with, and what each makes of it (LOL_GradeFind asks for the
// standings then).
std::string SummonerPath(const std::string& id);
lol::Text NameFrom(const std::string& summoner);
std::pair<std::string, std::string> GradeFrom(const std::string& summoner);

// What LOL_HeadImgFind does: the backdrop here, the picture through fetch,
// the log lines through log. Raises before fetching when the backdrop does
// not read.
void HeadImg(const std::string& summonerId, const LogSink& log, const Fetch& fetch,
             std::function<void(lol::Bytes)> done);

// LOL_FindRecord's summoner and history requests; none when the list is
// empty by its rules. Raises when the summoner answer does not read.
std::optional<match::MatchRootobject> History(const std::string& SummonerId);
std::optional<match::MatchRootobject> HistoryFrom(const std::string& summoner);
// The champion of every game that will ask for one, in the history's order.
std::vector<std::int32_t> ChampionIds(const match::MatchRootobject& history);
// The summaries of a history, naming each champion through heroName, with
// the same checks in the same order as LOL_FindRecord.
std::vector<Matchobject> Summaries(const match::MatchRootobject& history,
                                   const std::function<std::string(std::int32_t)>& heroName);

// LOL_idFindYX's request and its reading of the answer.
std::string ChampionPath(std::int32_t championId);
std::string HeroName(const std::string& text);

}  // namespace LCUAPI::steps
