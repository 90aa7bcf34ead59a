/*
 * Builds the answers of a fake web-statistics site and registers them as routes on a Scenario. The
 * page, summary and rune builders return content, the path and query helpers return where a
 * request for it arrives, and the Add functions join the two. The same build id has to go into the
 * page and into the rune routes, because it is part of the rune path. The Add functions change
 * only the Scenario, so a client that already runs sees new routes after write().
 */
#include "WebStats.h"

namespace testpeers::webstats {

// The build id is pasted in unescaped, so it must not hold characters that JSON or HTML would
// treat specially.
std::string ChampionsPage(const std::string& buildId) {
    return "<!DOCTYPE html><html><head><title>Champions</title></head><body><div "
           "id=\"__next\"></div>"
           "<script id=\"__NEXT_DATA__\" type=\"application/json\">{\"props\":{\"pageProps\":{}},"
           "\"page\":\"/champions\",\"query\":{},\"buildId\":\"" +
           buildId +
           "\",\"assetPrefix\":\"https://c-lolwebapp.op.gg\",\"isFallback\":false}</script></"
           "body></html>";
}

// Only the position names vary; every rate, tier and id is fixed. An empty list still gives
// "positions": [], because the list starts as a JSON array and not as null.
nlohmann::json Summary(const std::vector<std::string>& positions) {
    nlohmann::json list = nlohmann::json::array();
    for (const std::string& name : positions)
        list.push_back({{"name", name},
                        {"stats",
                         {{"win_rate", 0.51},
                          {"pick_rate", 0.08},
                          {"ban_rate", 0.02},
                          {"role_rate", 0.9},
                          {"tier_data", {{"tier", 2}, {"rank", 14}, {"rank_diff", -1}}}}}});
    return {{"data",
             {{"id", 103},
              {"is_rotation", false},
              {"is_rip", false},
              {"average_stats",
               {{"win_rate", 0.5},
                {"pick_rate", 0.1},
                {"ban_rate", 0.03},
                {"kda", 2.6},
                {"tier", 2},
                {"rank", 10}}},
              {"positions", list}}},
            {"meta", {{"version", "13.1"}}}};
}

// One counter numbers builds and pages together, and a page takes its id after its builds. Two
// pages with two builds and one build give builds 1 and 2, page 3, build 4, page 5. Page-level
// figures are fixed and not summed from the builds.
nlohmann::json Runes(const std::vector<std::vector<Build>>& pages) {
    nlohmann::json list = nlohmann::json::array();
    int id = 0;
    for (const auto& builds : pages) {
        nlohmann::json items = nlohmann::json::array();
        for (const Build& b : builds)
            items.push_back({{"id", ++id},
                             {"primary_page_id", b.primary},
                             {"primary_rune_ids", b.primaryRunes},
                             {"secondary_page_id", b.secondary},
                             {"secondary_rune_ids", b.secondaryRunes},
                             {"stat_mod_ids", b.shards},
                             {"play", b.play},
                             {"win", b.win},
                             {"pick_rate", b.pickRate}});
        list.push_back({{"id", ++id},
                        {"primary_page_id", 8000},
                        {"secondary_page_id", 8300},
                        {"play", 10},
                        {"pick_rate", 0.5},
                        {"win", 5},
                        {"builds", items}});
    }
    return {{"pageProps", {{"data", {{"rune_pages", list}}}}}, {"__N_SSP", true}};
}

std::string SummaryPath(const std::string& alias) {
    return "/api/champions/ranked/" + alias + "/summaries";
}

std::string RunesPath(const std::string& buildId, const std::string& alias,
                      const std::string& key) {
    return "/_next/data/" + buildId + "/champions/" + alias + "/" + key + "/runes.json";
}

// There is no leading "?", since a route compares this with the raw query string.
std::string RunesQuery(const std::string& alias, const std::string& key) {
    return "champion=" + alias + "&position=" + key;
}

void AddChampionsPage(Scenario& s, const std::string& buildId, int delayMs) {
    s.route("GET", "/champions",
            {Response::Text(ChampionsPage(buildId))
                 .type("text/html; charset=utf-8")
                 .delay(delayMs)
                 .times(1000)});
}

// The answer is taken by value, so times() leaves the caller's object alone. It replaces a repeat
// count set by the caller but keeps status, delay and body.
void AddSummary(Scenario& s, const std::string& alias, Response answer) {
    s.route("GET", SummaryPath(alias), {answer.times(1000)});
}

// Path and query must both match, so a request with the right path but another position in its
// query does not reach this answer.
void AddRunes(Scenario& s, const std::string& buildId, const std::string& alias,
              const std::string& key, Response answer) {
    s.route("GET", RunesPath(buildId, alias, key), {answer.times(1000)}, RunesQuery(alias, key));
}

void AddRuneIcons(Scenario& s) {
    s.copy("rune-icon.png", SCENARIOS_DIR "/assets/champion-icon.png");
    // The name part takes letters, digits and underscores only: "8010.png" matches, "a-b.png" does
    // not. All matching names share the one copied image.
    s.routeRegex("GET", "/images/lol/act/img/rune/[A-Za-z0-9_]+\\.png",
                 {Response::File("rune-icon.png", "image/png").times(100000)});
}

}  // namespace testpeers::webstats
