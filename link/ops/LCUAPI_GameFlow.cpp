#include "LCUAPI_GameFlow.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "LCUAPI_Support.h"
#include "LOL_HTTP.h"
#include "LOL_JSON.h"
#include "core/Executor.h"
#include "core/LinkError.h"
#include "records/Records.h"

namespace LCUAPI {
namespace {

constexpr const char* kSessionPath = "/lol-champ-select/v1/session";

std::string WithoutQuotes(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
    return text;
}

using support::Contains;
using support::Get;
using support::TextOf;

// The session read shared by the two champion-select operations; none after
// the log line of its failure. Both operations log under the pick's name.
std::optional<SessionRootobject> ReadSession() {
    const std::string text = LOL_HTTP::LOL_GET(kSessionPath).text;
    if (!Contains(text, "actions")) {
        LOL_JSON::Log("数据不存在:LOL_ChooseHeroes");
        return std::nullopt;
    }
    auto session = LOL_JSON::ToJson<SessionRootobject>(text);
    if (!session) LOL_JSON::Log("转换失败:LOL_ChooseHeroes");
    return session;
}

void ChooseHeroesNow(std::int32_t id) {
    const auto session = ReadSession();
    if (!session) return;
    const auto* groups = Get(session->actions);
    if (!groups || groups->empty()) return;
    const auto* first = Get(groups->front());
    if (!first) return;
    // The last action of the local cell in the first group wins. Without
    // one there is nothing of ours to pick on: action 0 may be someone
    // else's, or not exist.
    std::optional<std::int32_t> actionId;
    for (const auto& action : *first)
        if (action.actorCellId == session->localPlayerCellId) actionId = action.id;
    if (!actionId) return;
    PickActionBody body;
    body.championId = id;
    const auto answer = LOL_HTTP::LOL_PATCH(
        "/lol-champ-select/v1/session/actions/" + std::to_string(*actionId), body);
    LOL_JSON::Log(answer.text);
}

}  // namespace

std::string LOL_GameState() {
    return LOL_ReadGameState().phase;
}

GameStateRead LOL_ReadGameState() {
    std::string text = LOL_HTTP::LOL_GET("/lol-gameflow/v1/gameflow-phase").text;
    bool answered = !text.empty();
    // Error bodies are small; a large answer is no refusal.
    if (answered && text.front() == '{' && text.size() < 65536) {
        if (auto error = LOL_JSON::ToJson(text)) {
            const lol::JValue* status =
                error->kind() == lol::JValue::Kind::Object ? error->find("httpStatus") : nullptr;
            if (status && status->kind() == lol::JValue::Kind::Int && status->integer() == 401)
                answered = false;
        }
    }
    // The client answers a JSON string; anything else (a failed request was
    // logged by the channel) is a failed read worth its line.
    const bool isString = text.size() >= 2 && text.front() == '"' && text.back() == '"';
    if (!text.empty() && !isString) {
        try {
            LOL_JSON::Log("游戏状态无效:LOL_GameState:" + Elided(text));
        } catch (...) {
        }
    }
    return {WithoutQuotes(std::move(text)), answered};
}

std::string LOL_AcceptMatch() {
    return WithoutQuotes(LOL_HTTP::LOL_POST("/lol-matchmaking/v1/ready-check/accept", "").text);
}

std::string LOL_DeclineMatch() {
    return WithoutQuotes(LOL_HTTP::LOL_POST("/lol-matchmaking/v1/ready-check/decline", "").text);
}

std::string LOL_GetSelectHero() {
    const auto session = ReadSession();
    if (!session) return "0";
    const auto* team = Get(session->myTeam);
    if (!team) throw LinkError("LOL_GetSelectHero: the session has no myTeam");
    for (const auto& member : *team)
        if (member.cellId == session->localPlayerCellId) return std::to_string(member.championId);
    return "0";
}

void LOL_ChooseHeroes(std::int32_t id) {
    lol::RunAsync([id] { ChooseHeroesNow(id); });
}

std::string GameToState(std::string_view phase) {
    if (phase == "None") return "大厅中或正在创建对局";
    if (phase == "Lobby") return "房间中";
    if (phase == "Matchmaking") return "匹配中";
    if (phase == "ReadyCheck") return "找到对局";
    if (phase == "ChampSelect") return "选择英雄页面";
    if (phase == "InProgress") return "游戏中";
    if (phase == "Reconnect") return "游戏中,等待重新连接";
    if (phase == "WaitingForStats") return "等待结算页面";
    if (phase == "PreEndOfGame" || phase == "EndOfGame") return "对局结束";
    return "未知状态[" + Elided(phase) + "]";
}

std::string Elided(std::string_view text, std::size_t maxChars) {
    // Counted in code points, cut only before a lead byte, so the text stays
    // valid UTF-8.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (chars++ == maxChars) return std::string(text.substr(0, i)) + "…";
    }
    return std::string(text);
}

}  // namespace LCUAPI
