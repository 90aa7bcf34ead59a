#include "LCUAPI_Teams.h"

#include <atomic>
#include <exception>

#include "LCUAPI_Support.h"
#include "LOL_HTTP.h"
#include "LOL_JSON.h"
#include "PlayerSteps.h"
#include "SessionCache.h"
#include "TeamWork.h"
#include "core/LinkError.h"
#include "records/Records.h"
#include "text/PercentEncode.h"

namespace LCUAPI {
namespace {

std::atomic<std::shared_ptr<const Hero_ListRootobject>> g_championTable;
std::atomic<bool> g_oneAtATime{false};

using support::Contains;
using support::Get;
using support::TextOf;

void LogQueryError(std::string_view description) {
    // The query hands back what it found even when the log cannot be written.
    LOL_JSON::LogQuietly("查询玩家信息错误:LOL_StateRecordFind:" + std::string(description));
}

// One player's lookups as the query asks for them, one after another.
template <class Picture>
struct Asking {
    Picture picture;
    lol::Text Name(const std::string& id) { return LOL_NameFind(id); }
    std::pair<std::string, std::string> Grade(const std::string& id) { return LOL_GradeFind(id); }
    lol::Bytes Head(const std::string& id) { return picture(id); }
    std::vector<Matchobject> Games(const std::string& id) { return LOL_FindRecord(id); }
};
// clang before 17 deduces no aggregate's arguments by itself.
template <class Picture>
Asking(Picture) -> Asking<Picture>;

// The same lookups, already made at once: each hands back its result or
// raises its error, and writes its log lines, when the query comes to it.
struct Replay {
    support::PlayerOutcome& outcome;
    static void Write(const std::string& line) { LOL_JSON::Log(line); }
    lol::Text Name(const std::string&) { return outcome.name.Take(Write); }
    std::pair<std::string, std::string> Grade(const std::string&) {
        return outcome.grade.Take(Write);
    }
    lol::Bytes Head(const std::string&) { return outcome.picture.Take(Write); }
    std::vector<Matchobject> Games(const std::string&) { return outcome.games.Take(Write); }
};

// The lookups shared by both queries, in the order the client is asked:
// name, standings, picture, games. The picture differs between the queries.
template <class Lookups>
void AddPlayer(PlayerMap& map, const std::string& id, Lookups&& lookups, lol::Text FID,
               lol::Text team) {
    PlayerInfoobject player;
    player.name = lookups.Name(id);
    if (!player.name) throw LinkError("the player " + id + " has no display name");
    // A player met twice (a repeated "joined_room", two failed name lookups)
    // is left out; the players after it still count.
    if (map.contains(*player.name)) {
        LogQueryError("the name " + *player.name + " is already in the list; player " + id +
                      " skipped");
        return;
    }
    const auto [flex, solo] = lookups.Grade(id);
    player.head = lookups.Head(id);
    std::vector<Matchobject> games = lookups.Games(id);
    std::int32_t kills = 0, deaths = 0, assists = 0;
    for (const Matchobject& m : games) {
        kills += m.kills;
        deaths += m.deaths;
        assists += m.assists;
    }
    player.KDA =
        GetKda(static_cast<float>(kills), static_cast<float>(deaths), static_cast<float>(assists));
    player.GameId = games.empty() ? -1 : games.back().gameId;
    player.SOLO = solo;
    player.FLEX = flex;
    player.Match = std::move(games);
    player.SummonerId = id;
    player.FID = std::move(FID);
    player.team = std::move(team);
    const std::string key = *player.name;
    map.set(key, std::move(player));
}

// The profile picture, its own picture request shared through the session's
// cache.
void CachedHeadImg(const std::string& id, const steps::LogSink& log,
                   std::function<void(lol::Bytes)> done) {
    steps::HeadImg(
        id, log,
        [](const std::string& path, std::function<void(const steps::Answer&)> then) {
            support::SessionCache::Fetch(path, support::KeepPicture, std::move(then));
        },
        std::move(done));
}

void FindOwnTeam(PlayerMap& map) {
    const std::string conversations = LOL_HTTP::LOL_GET("/lol-chat/v1/conversations").text;
    if (!Contains(conversations, "password")) {
        LOL_JSON::Log("查询玩家信息错误password:LOL_StateRecordFind:[" + conversations + "]");
        return;
    }
    const auto rooms = LOL_JSON::ToJson<std::vector<ConversationsRootobject>>(conversations);
    if (!rooms) throw LinkError("the conversation list does not read");
    if (rooms->empty()) throw LinkError("the conversation list is empty");
    const lol::Text fid = rooms->back().id;
    const std::string messagesText =
        LOL_HTTP::LOL_GET("/lol-chat/v1/conversations/" + TextOf(fid) + "/messages").text;
    const auto messages = LOL_JSON::ToJson<std::vector<Messages>>(messagesText);
    if (!messages) throw LinkError("the message list does not read");
    if (messages->empty())
        LOL_JSON::Log("查询玩家信息错误:LOL_StateRecordFind:[" + messagesText + "]");
    std::vector<std::string> ids;
    for (const Messages& message : *messages)
        if (TextOf(message.body) == "joined_room") ids.push_back(TextOf(message.fromId));
    if (g_oneAtATime) {
        for (const std::string& id : ids)
            AddPlayer(map, id, Asking{LOL_HeadImgFind}, fid, std::nullopt);
        return;
    }
    support::TeamWork work(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) work.Start(i, ids[i], CachedHeadImg);
    work.Wait();
    for (std::size_t i = 0; i < ids.size(); ++i)
        AddPlayer(map, ids[i], Replay{work[i]}, fid, std::nullopt);
}

// The one entry of the champion table named like the player's champion;
// none when no entry or more than one is.
const Hero* OnlyEntry(const Allplayer& live) {
    const auto table = ChampionTable();
    if (!table) throw LinkError("no champion table");
    const auto* heroes = Get(table->hero);
    if (!heroes) throw LinkError("the champion table has no champions");
    const Hero* found = nullptr;
    int matches = 0;
    for (const Hero& hero : *heroes) {
        if (hero.name == live.championName) {
            found = &hero;
            ++matches;
        }
    }
    return matches == 1 ? found : nullptr;
}

std::string ChampionIconPath(const Hero& hero) {
    return "/lol-game-data/assets/v1/champion-icons/" + TextOf(hero.heroId) + ".png";
}

// The summoner id behind a live player's name; none leaves the player out.
std::optional<std::string> SummonerByName(const Allplayer& live) {
    const auto summoner = LOL_JSON::ToJson<SummonersRootobject>(
        LOL_HTTP::LOL_GET("/lol-summoner/v1/summoners?name=" + UrlEncode(TextOf(live.summonerName)))
            .text);
    if (!summoner || summoner->summonerId == 0) return std::nullopt;
    return std::to_string(summoner->summonerId);
}

void FindAllPlayers(PlayerMap& map) {
    const auto game = LOL_JSON::ToJson<AllgamedataRootobject>(
        LOL_HTTP::HTTP_GET("https://localhost:2999/liveclientdata/allgamedata").text);
    if (!game || !Get(game->allPlayers)) return;
    const std::vector<Allplayer>& players = *Get(game->allPlayers);
    if (g_oneAtATime) {
        for (const Allplayer& live : players) {
            const auto id = SummonerByName(live);
            if (!id) continue;
            // The table's entry is looked up when the picture is due, after
            // the name and the standings.
            auto picture = [&live](const std::string& summonerId) -> lol::Bytes {
                const Hero* hero = OnlyEntry(live);
                if (!hero) return LOL_HeadImgFind(summonerId);
                auto icon = LOL_HTTP::LOL_GET(ChampionIconPath(*hero));
                if (icon.bytes.empty()) return std::nullopt;
                return std::move(icon.bytes);
            };
            AddPlayer(map, *id, Asking{picture}, std::nullopt, live.team);
        }
        return;
    }
    support::TeamWork work(players.size());
    for (std::size_t i = 0; i < players.size(); ++i) {
        const Allplayer live = players[i];
        work.Start(
            i, [live] { return SummonerByName(live); },
            [live](const std::string& id, const steps::LogSink& log,
                   std::function<void(lol::Bytes)> done) {
                const Hero* hero = OnlyEntry(live);
                if (!hero) return CachedHeadImg(id, log, std::move(done));
                support::SessionCache::Fetch(ChampionIconPath(*hero), support::KeepPicture,
                                             [done = std::move(done)](const steps::Answer& icon) {
                                                 if (icon.bytes.empty()) return done(std::nullopt);
                                                 done(icon.bytes);
                                             });
            });
    }
    work.Wait();
    for (std::size_t i = 0; i < players.size(); ++i) {
        support::PlayerOutcome& outcome = work[i];
        const auto id = outcome.id.Take(Replay::Write);
        if (!id) continue;
        AddPlayer(map, *id, Replay{outcome}, std::nullopt, players[i].team);
    }
}

// Both queries end at the first error and keep the players found before it.
PlayerMap Guarded(void (*query)(PlayerMap&)) {
    PlayerMap map;
    try {
        query(map);
    } catch (const std::exception& e) {
        LogQueryError(e.what());
    } catch (...) {
        LogQueryError("unknown error");
    }
    return map;
}

}  // namespace

PlayerMap LOL_StateRecordFind() {
    return Guarded(FindOwnTeam);
}

PlayerMap LOL_StateRecordFindAll() {
    return Guarded(FindAllPlayers);
}

void SetLookupsOneAtATime(bool on) {
    g_oneAtATime = on;
}

void SetChampionTable(std::shared_ptr<const Hero_ListRootobject> table) {
    g_championTable.store(std::move(table));
}

std::shared_ptr<const Hero_ListRootobject> ChampionTable() {
    return g_championTable.load();
}

std::string UrlEncode(std::string_view text) {
    return lol::PercentEncode(text, lol::kFormValue);
}

}  // namespace LCUAPI
