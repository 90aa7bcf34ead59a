#include "LCUAPI_Teams.h"

#include <atomic>
#include <exception>

#include "LCUAPI_Support.h"
#include "text/PercentEncode.h"
#include "LOL_HTTP.h"
#include "LOL_JSON.h"
#include "core/LinkError.h"
#include "records/Records.h"

namespace LCUAPI {
namespace {

std::atomic<std::shared_ptr<const Hero_ListRootobject>> g_championTable;

using support::Contains;
using support::Get;
using support::TextOf;

void LogQueryError(std::string_view description) {
    // The query hands back what it found even when the log cannot be written.
    LOL_JSON::LogQuietly("查询玩家信息错误:LOL_StateRecordFind:" + std::string(description));
}

// The lookups shared by both queries, in the order the client is asked:
// name, standings, picture, games. The picture differs between the queries.
template <class Picture>
void AddPlayer(PlayerMap& map, const std::string& id, Picture&& picture, lol::Text FID,
               lol::Text team) {
    PlayerInfoobject player;
    player.name = LOL_NameFind(id);
    if (!player.name) throw LinkError("the player " + id + " has no display name");
    // A player met twice (a repeated "joined_room", two failed name lookups)
    // is left out; the players after it still count.
    if (map.contains(*player.name)) {
        LogQueryError("the name " + *player.name + " is already in the list; player " + id +
                      " skipped");
        return;
    }
    const auto [flex, solo] = LOL_GradeFind(id);
    player.head = picture(id);
    std::vector<Matchobject> games = LOL_FindRecord(id);
    std::int32_t kills = 0, deaths = 0, assists = 0;
    for (const Matchobject& m : games) {
        kills += m.kills;
        deaths += m.deaths;
        assists += m.assists;
    }
    player.KDA = GetKda(static_cast<float>(kills), static_cast<float>(deaths),
                        static_cast<float>(assists));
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
    for (const Messages& message : *messages) {
        if (TextOf(message.body) != "joined_room") continue;
        AddPlayer(map, TextOf(message.fromId), LOL_HeadImgFind, fid, std::nullopt);
    }
}

void FindAllPlayers(PlayerMap& map) {
    const auto game = LOL_JSON::ToJson<AllgamedataRootobject>(
        LOL_HTTP::HTTP_GET("https://localhost:2999/liveclientdata/allgamedata").text);
    if (!game || !Get(game->allPlayers)) return;
    for (const Allplayer& live : *Get(game->allPlayers)) {
        const auto summoner = LOL_JSON::ToJson<SummonersRootobject>(
            LOL_HTTP::LOL_GET("/lol-summoner/v1/summoners?name=" +
                              UrlEncode(TextOf(live.summonerName)))
                .text);
        if (!summoner || summoner->summonerId == 0) continue;
        const std::string id = std::to_string(summoner->summonerId);
        auto picture = [&live](const std::string& summonerId) -> lol::Bytes {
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
            if (matches != 1) return LOL_HeadImgFind(summonerId);
            auto icon = LOL_HTTP::LOL_GET("/lol-game-data/assets/v1/champion-icons/" +
                                          TextOf(found->heroId) + ".png");
            if (icon.bytes.empty()) return std::nullopt;
            return std::move(icon.bytes);
        };
        AddPlayer(map, id, picture, std::nullopt, live.team);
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

PlayerMap LOL_StateRecordFind() { return Guarded(FindOwnTeam); }

PlayerMap LOL_StateRecordFindAll() { return Guarded(FindAllPlayers); }

void SetChampionTable(std::shared_ptr<const Hero_ListRootobject> table) {
    g_championTable.store(std::move(table));
}

std::shared_ptr<const Hero_ListRootobject> ChampionTable() { return g_championTable.load(); }

std::string UrlEncode(std::string_view text) { return lol::PercentEncode(text, lol::kFormValue); }

}  // namespace LCUAPI
