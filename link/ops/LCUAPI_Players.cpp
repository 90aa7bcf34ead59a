/*
 * Looks up players, their ranks, pictures and matches by chaining requests to the game client, and
 * turns tier codes and raw numbers into display values. The summoner answer comes first, because
 * its puuid is needed to ask for ranked statistics and match history. The steps functions build
 * paths and read answers, some sending the follow-up request themselves, and the LOL_ functions
 * run them to the end before returning. An RPC_ERROR answer to a summoner, backdrop or champion
 * request becomes a fixed text or an empty result, while other unreadable answers to those
 * requests raise LinkError.
 */
#include "LCUAPI_Players.h"

#include <cmath>

#include "LCUAPI_Support.h"
#include "LOL_HTTP.h"
#include "LOL_JSON.h"
#include "PlayerSteps.h"
#include "core/Executor.h"
#include "core/LinkError.h"
#include "records/Records.h"

namespace LCUAPI {
namespace {

using support::Contains;
using support::Get;
using support::TextOf;

// Turns the optional of ToJson into an exception, so an empty answer raises LinkError just like
// malformed JSON. The name in what tells the operations apart in the message.
template <class T>
T Read(const std::string& text, const char* what) {
    auto record = LOL_JSON::ToJson<T>(text);
    if (!record) throw LinkError(std::string(what) + ": the answer does not read");
    return std::move(*record);
}

// The reference leads into the caller's record and is good only as long as that record lives, so
// do not pass a member of a temporary.
template <class T>
const T& Need(const T* value, const char* what) {
    if (!value) throw LinkError(std::string(what));
    return *value;
}

// Gives the tier, division and points without spaces: "荣耀黄金", "II" and 45 become "荣耀黄金II(45)".
std::string Standing(const std::string& tierName, const Queue& queue) {
    return tierName + TextOf(queue.division) + "(" + std::to_string(queue.leaguePoints) + ")";
}

// Halves away from zero, computed in double as the score has always been.
float RoundTo(float value, double scale) {
    // The scale sets the decimals: 66.6667 with scale 10 becomes 666.667, rounds to 667 and
    // returns as 66.7.
    return static_cast<float>(std::round(static_cast<double>(value) * scale) / scale);
}

}  // namespace

lol::Text LOL_NameFind(const std::string& SummonerId) {
    return steps::NameFrom(LOL_HTTP::LOL_GET(steps::SummonerPath(SummonerId)).text);
}

std::pair<std::string, std::string> LOL_GradeFind(const std::string& SummonerId) {
    return steps::GradeFrom(LOL_HTTP::LOL_GET(steps::SummonerPath(SummonerId)).text);
}

// Runs the callback-style steps::HeadImg as a blocking call.
lol::Bytes LOL_HeadImgFind(const std::string& summonerId) {
    lol::Bytes picture;
    steps::HeadImg(
        summonerId, [](const std::string& line) { LOL_JSON::Log(line); },
        [](const std::string& path, const std::function<void(const steps::Answer&)>& then) {
            // The continuation must run before this returns, because the last callback writes to
            // the local picture by reference.
            then(LOL_HTTP::LOL_GET(path));
        },
        [&picture](lol::Bytes bytes) { picture = std::move(bytes); });
    return picture;
}

std::vector<Matchobject> LOL_FindRecord(const std::string& SummonerId) {
    const auto history = steps::History(SummonerId);
    // A failed lookup and a history that does not parse both end as an empty list.
    if (!history) return {};
    return steps::Summaries(*history, LOL_idFindYX);
}

// Sends one request per call and keeps no cache, so a champion played in several games is asked
// for again each time.
std::string LOL_idFindYX(std::int32_t championId) {
    return steps::HeroName(LOL_HTTP::LOL_GET(steps::ChampionPath(championId)).text);
}

namespace steps {

std::string SummonerPath(const std::string& id) {
    return "/lol-summoner/v1/summoners/" + id;
}

lol::Text NameFrom(const std::string& text) {
    if (Contains(text, "RPC_ERROR")) return std::string("查询失败");
    return Read<PlayerInfo>(text, "LOL_NameFind").displayName;
}

// Needs two requests: the given text supplies the puuid, and the ranked statistics are read with
// it. The pair holds flex first, then solo.
std::pair<std::string, std::string> GradeFrom(const std::string& text) {
    if (Contains(text, "RPC_ERROR")) return {"查询失败", "查询失败"};
    const auto player = Read<PlayerInfo>(text, "LOL_GradeFind");
    const auto grade = Read<GradeRootobject>(
        LOL_HTTP::LOL_GET("/lol-ranked/v1/ranked-stats/" + TextOf(player.puuid)).text,
        "LOL_GradeFind");
    // Both start as unranked, so a queue that is missing from the answer still shows a text.
    std::string flex = "没有段位";
    std::string solo = "没有段位";
    for (const Queue& queue : Need(Get(grade.queues), "LOL_GradeFind: no queues")) {
        const std::string t = GradeTo(TextOf(queue.tier));
        // Compares with the exact text GradeTo returns for UNRANKED and NONE; change both
        // together, or unranked queues would show a division and points.
        if (t == "没有段位") continue;
        const std::string type = TextOf(queue.queueType);
        if (type == "RANKED_FLEX_SR") flex = Standing(t, queue);
        if (type == "RANKED_SOLO_5x5") solo = Standing(t, queue);
    }
    return {flex, solo};
}

// Reports through done, with none for a refused request or an empty picture. The backdrop request
// is sent right here; only the picture goes through fetch. An unreadable backdrop answer raises
// LinkError before done is called.
void HeadImg(const std::string& summonerId, const LogSink& log, const Fetch& fetch,
             std::function<void(lol::Bytes)> done) {
    const std::string text =
        LOL_HTTP::LOL_GET("/lol-collections/v1/inventories/" + summonerId + "/backdrop").text;
    if (Contains(text, "RPC_ERROR")) {
        log("RPC_ERROR:LOL_HeadImgFind");
        log("[" + text + "]");
        done(std::nullopt);
        return;
    }
    const auto backdrop = Read<PlayerInfoRootobject>(text, "LOL_HeadImgFind");
    const std::string icon = std::to_string(backdrop.profileIconId);
    log("头像:/lol-game-data/assets/v1/profile-icons/" + icon);
    // The continuation takes ownership of done, so it stays valid even if fetch runs it after this
    // function has returned.
    fetch("/lol-game-data/assets/v1/profile-icons/" + icon + ".jpg",
          [done = std::move(done)](const Answer& picture) {
              if (picture.bytes.empty()) return done(std::nullopt);
              done(picture.bytes);
          });
}

std::optional<match::MatchRootobject> History(const std::string& SummonerId) {
    return HistoryFrom(LOL_HTTP::LOL_GET(SummonerPath(SummonerId)).text);
}

// Takes a summoner answer, not a history. An unreadable summoner raises LinkError, while an
// unreadable history gives none.
std::optional<match::MatchRootobject> HistoryFrom(const std::string& text) {
    if (Contains(text, "RPC_ERROR")) return std::nullopt;
    const auto player = Read<PlayerInfo>(text, "LOL_FindRecord");
    return LOL_JSON::ToJson<match::MatchRootobject>(
        LOL_HTTP::LOL_GET("/lol-match-history/v1/products/lol/" + TextOf(player.puuid) + "/matches")
            .text);
}

// Lists the champion of the first participant of each game, in game order and with repeats.
// Missing parts are skipped here, where Summaries raises LinkError for them.
std::vector<std::int32_t> ChampionIds(const match::MatchRootobject& history) {
    std::vector<std::int32_t> ids;
    const auto* envelope = Get(history.games);
    const auto* games = envelope ? Get(envelope->games) : nullptr;
    if (!games) return ids;
    for (const auto& game : *games) {
        const auto* participants = Get(game.participants);
        if (participants && !participants->empty()) ids.push_back(participants->front().championId);
    }
    return ids;
}

// Builds one entry per game from its first participant. The first incomplete game raises LinkError
// and drops the entries built so far. The name lookup is passed in, so the caller decides how a
// champion id becomes a name, and it is called once per game, repeats included.
std::vector<Matchobject> Summaries(const match::MatchRootobject& history,
                                   const std::function<std::string(std::int32_t)>& heroName) {
    std::vector<Matchobject> list;
    const auto& envelope = Need(Get(history.games), "LOL_FindRecord: no games");
    for (const auto& game : Need(Get(envelope.games), "LOL_FindRecord: no games")) {
        const auto& participants = Need(Get(game.participants), "LOL_FindRecord: no participants");
        // Must stay ahead of front(), which is undefined on an empty vector.
        if (participants.empty()) throw LinkError("LOL_FindRecord: a game without participants");
        const auto& p = participants.front();
        Matchobject m;
        // The champion is asked for first: a participant without stats still
        // costs its champion request before the lookup fails.
        m.heroname = heroName(p.championId);
        // p and stats refer into history, which stays unchanged during the loop, so no participant
        // is copied.
        const auto& stats = Need(Get(p.stats), "LOL_FindRecord: a participant without stats");
        m.gameId = game.gameId;
        m.queueId = game.queueId;
        m.win = stats.win;
        m.kills = stats.kills;
        m.deaths = stats.deaths;
        m.assists = stats.assists;
        m.D = p.spell1Id;
        m.F = p.spell2Id;
        list.push_back(std::move(m));
    }
    return list;
}

std::string ChampionPath(std::int32_t championId) {
    return "/lol-game-data/assets/v1/champions/" + std::to_string(championId) + ".json";
}

std::string HeroName(const std::string& text) {
    if (Contains(text, "RPC_ERROR")) return "查询失败";
    const auto hero = Read<HeroRootobject>(text, "LOL_idFindYX");
    return TextOf(hero.name) + " " + TextOf(hero.title);
}

}  // namespace steps

// Hands back the answer unparsed, so error bodies reach the caller as they are.
std::string LOL_GetCurrentSummoner() {
    return LOL_HTTP::LOL_GET("/lol-summoner/v1/current-summoner").text;
}

// Gives one entry per identity, in the order of the answer. A single identity without a player
// raises LinkError for the whole list.
std::vector<lol::Text> LOL_GetMatchNames(std::int64_t gameid) {
    const auto game = Read<LOL1::HistoryRootobject>(
        LOL_HTTP::LOL_GET("/lol-match-history/v1/games/" + std::to_string(gameid)).text,
        "LOL_GetMatchNames");
    std::vector<lol::Text> names;
    for (const auto& identity :
         Need(Get(game.participantIdentities), "LOL_GetMatchNames: no participantIdentities"))
        names.push_back(Need(Get(identity.player), "LOL_GetMatchNames: no player").summonerName);
    return names;
}

std::vector<lol::OrderedMap<std::string, std::string>> LOL_GetYlist123() {
    return {};
}

void LOL_GaET() {
    lol::RunAsync([] {});
}

// 7 kills, 7 deaths and 5 assists give 12 / 7 * 3 = 5.142..., rounded to 5.14. Zero deaths return
// 0 before the division.
float GetKda(float kills, float deaths, float assists) {
    if (deaths == 0) return 0;
    return RoundTo((kills + assists) / deaths * 3, 100);
}

// A percentage with one decimal: 2 wins in 3 games give 66.7. Zero games return 0 rather than
// dividing by zero.
float GetWP(float wins, float games) {
    if (games == 0) return 0;
    return RoundTo(wins / games * 100, 10);
}

std::string GradeTo(std::string_view tier) {
    if (tier == "CHALLENGER") return "最强王者";
    if (tier == "GRANDMASTER") return "傲世宗师";
    if (tier == "MASTER") return "超凡大师";
    if (tier == "DIAMOND") return "璀璨钻石";
    if (tier == "PLATINUM") return "华贵铂金";
    if (tier == "GOLD") return "荣耀黄金";
    if (tier == "SILVER") return "不屈白银";
    if (tier == "BRONZE") return "英勇黄铜";
    if (tier == "IRON") return "坚韧黑铁";
    if (tier == "UNRANKED" || tier == "NONE") return "没有段位";
    // An unknown tier passes through unchanged, so a new one shows its raw code instead of
    // failing. The comparison is case-sensitive.
    return std::string(tier);
}

const lol::OrderedMap<std::string, std::string>& GameModes() {
    // Built once at the first call, which C++ makes safe between threads, and then shared as a
    // const reference.
    static const lol::OrderedMap<std::string, std::string> modes = [] {
        lol::OrderedMap<std::string, std::string> m;
        const std::pair<const char*, const char*> rows[] = {
            {"全部模式", "全部"},
            {"匹配模式自选", "430"},
            {"排位赛单排/双排", "420"},
            {"排位赛灵活排位", "440"},
            {"极地大乱斗", "450"},
            {"克隆大作战", "1020"},
            {"冠军杯赛征召", "700"},
            {"极限闪击", "1200"},
            {"人机入门", "830"},
            {"人机新手", "840"},
            {"人机一般", "850"},
            {"云顶之弈匹配", "1090"},
            {"云顶之弈排位", "1100"},
            {"云顶之弈教学", "1110"},
            {"新手教程一", "2000"},
            {"新手教程二", "2010"},
            {"新手教程三", "2020"},
            {"以下对局测试服可以尝试创建", "0"},
            {"红月决", "600"},
            {"暗星", "610"},
            {"极地大乱斗人机", "860"},
            {"无限火力_无限乱斗", "900"},
            {"飞升争夺战", "910"},
            {"魄罗大乱斗", "320"},
            {"极地大乱斗召唤师峡谷", "930"},
            {"怪兽入侵狂袭", "990"},
            {"超频行动", "1000"},
            {"水雪无限火力", "1010"},
            {"克隆大乱斗", "1020"},
            {"奥德赛:淬炼入门l一星", "1030"},
            {"奥德赛:淬炼学员l二星", "1040"},
            {"奥德赛:淬炼组员|三星", "1050"},
            {"奥德赛:淬炼船长|四星", "1060"},
            {"奥德赛:淬炼狂袭|五星", "1070"},
        };
        // Names are the keys, so two of them may share a number, as with 1020. Iteration follows
        // the order of the rows, and a repeated name would replace the earlier number but keep its
        // place.
        for (const auto& [name, queue] : rows) m.set(name, queue);
        return m;
    }();
    return modes;
}

}  // namespace LCUAPI
