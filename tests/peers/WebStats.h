#pragma once
// Routes of the fake web-statistics site (a FakeClient in web mode): the
// champions page that carries the build id, a champion's ranked summary,
// the rune builds of one position, and rune icons. Each answer may be
// delayed or replaced by a failure with Response's own setters.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "TestPeers.h"

namespace testpeers::webstats {

struct Build {
    int primary = 8000;
    std::vector<int> primaryRunes{8010, 9111, 9104, 8299};
    int secondary = 8300;
    std::vector<int> secondaryRunes{8304, 8321};
    std::vector<int> shards{5005, 5008, 5002};
    int play = 2;
    int win = 1;
    double pickRate = 0.125;
};

// The page framework's page with the build id between its markers.
std::string ChampionsPage(const std::string& buildId);
// {"data": {"id": 1, "positions": [{"name": ...}, ...]}, "meta": {...}}
nlohmann::json Summary(const std::vector<std::string>& positions);
// {"pageProps": {"data": {"rune_pages": [{"builds": [...]}, ...]}}, ...}:
// one rune page per inner list.
nlohmann::json Runes(const std::vector<std::vector<Build>>& pages);

std::string SummaryPath(const std::string& alias);
std::string RunesPath(const std::string& buildId, const std::string& alias, const std::string& key);
std::string RunesQuery(const std::string& alias, const std::string& key);

void AddChampionsPage(Scenario& s, const std::string& buildId, int delayMs = 0);
void AddSummary(Scenario& s, const std::string& alias, Response answer);
void AddRunes(Scenario& s, const std::string& buildId, const std::string& alias,
              const std::string& key, Response answer);
// Every rune icon path of the icon host answers with a small PNG.
void AddRuneIcons(Scenario& s);

}  // namespace testpeers::webstats
