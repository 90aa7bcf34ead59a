// The pure helpers of the client operations: scores, tier and phase texts,
// the mode table, the name encoding and the chat body.
#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

#include "LCUAPI.h"
#include "LOL_JSON.h"

namespace {

// Numbers shown to the user: the shortest text that reads back as the float.
std::string Shown(float v) {
    // The shortest form of a float fits well within 32 characters. to_chars writes no terminating
    // zero, so the text is cut at the end pointer it returns.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// A score and the text its rating must show; comparing texts avoids float literals that differ in
// the last bit.
struct KdaCase {
    float kills, deaths, assists;
    const char* shown;
};

// The rating is (kills + assists) / deaths * 3, rounded to two places: 5/2/4 gives 9 / 2 * 3 =
// 13.5, and 1/7/0 gives 0.4286, shown as 0.43. Zero deaths give 0 and not infinity, however many
// kills there are.
TEST(GetKda, RatesKillsAndAssistsPerDeathTimesThree) {
    const KdaCase cases[] = {
        {2, 0, 5, "0"},    {1, 3, 0, "1"},    {10, 4, 6, "12"},  {1, 6, 0, "0.5"},  {3, 3, 0, "3"},
        {5, 2, 4, "13.5"}, {1, 7, 0, "0.43"}, {2, 3, 0, "2"},    {1, 9, 1, "0.67"}, {0, 5, 0, "0"},
        {7, 3, 2, "9"},    {4, 7, 1, "2.14"}, {1, 8, 0, "0.38"},  // 0.375 rounds away from zero
        {3, 8, 0, "1.13"},  // 1.125: away from zero, not to the even 1.12
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shown(LCUAPI::GetKda(c.kills, c.deaths, c.assists)), c.shown)
            << c.kills << "/" << c.deaths << "/" << c.assists;
}

// Negative zero compares equal to zero and takes the zero path, but NaN does not, so it passes
// through the division and stays visible in the result.
TEST(GetKda, OnlyAnExactZeroDivisorGivesZero) {
    EXPECT_TRUE(std::isnan(LCUAPI::GetKda(1, std::numeric_limits<float>::quiet_NaN(), 1)));
    EXPECT_EQ(LCUAPI::GetKda(0, -0.0f, 3), 0.0f);
}

// The rate is wins / games * 100, rounded to one place with halves going away from zero: 1 of 16
// is 6.25 and shows as 6.3. No games give 0, while a NaN count stays NaN.
TEST(GetWP, WinRateInPercentToOnePlace) {
    const struct {
        float wins, games;
        const char* shown;
    } cases[] = {
        {1, 3, "33.3"}, {2, 3, "66.7"}, {5, 0, "0"},    {0, 4, "0"},   {3, 4, "75"},
        {1, 1, "100"},  {1, 8, "12.5"}, {1, 16, "6.3"}, {7, 20, "35"}, {1, 7, "14.3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Shown(LCUAPI::GetWP(c.wins, c.games)), c.shown) << c.wins << "/" << c.games;
    EXPECT_TRUE(std::isnan(LCUAPI::GetWP(1, std::numeric_limits<float>::quiet_NaN())));
}

// The match is exact and case-sensitive, so "gold" comes back untouched. UNRANKED and NONE share
// one text, and a tier outside the table, such as EMERALD, is returned as it came.
TEST(GradeTo, TranslatesKnownTiersAndKeepsTheRest) {
    const std::pair<const char*, const char*> cases[] = {
        {"CHALLENGER", "最强王者"}, {"GRANDMASTER", "傲世宗师"},
        {"MASTER", "超凡大师"},     {"DIAMOND", "璀璨钻石"},
        {"PLATINUM", "华贵铂金"},   {"GOLD", "荣耀黄金"},
        {"SILVER", "不屈白银"},     {"BRONZE", "英勇黄铜"},
        {"IRON", "坚韧黑铁"},       {"UNRANKED", "没有段位"},
        {"NONE", "没有段位"},       {"EMERALD", "EMERALD"},
        {"gold", "gold"},           {"", ""},
    };
    for (const auto& [tier, text] : cases) EXPECT_EQ(LCUAPI::GradeTo(tier), text) << tier;
}

// PreEndOfGame and EndOfGame share a text, so the phase cannot be recovered from it. An unknown
// phase, which includes "lobby" in lower case and the empty text, is shown inside brackets.
TEST(GameToState, NamesEveryPhase) {
    const std::pair<const char*, const char*> cases[] = {
        {"None", "大厅中或正在创建对局"},
        {"Lobby", "房间中"},
        {"Matchmaking", "匹配中"},
        {"ReadyCheck", "找到对局"},
        {"ChampSelect", "选择英雄页面"},
        {"InProgress", "游戏中"},
        {"Reconnect", "游戏中,等待重新连接"},
        {"WaitingForStats", "等待结算页面"},
        {"PreEndOfGame", "对局结束"},
        {"EndOfGame", "对局结束"},
        {"lobby", "未知状态[lobby]"},
        {"", "未知状态[]"},
        {"TerminatedInError", "未知状态[TerminatedInError]"},
    };
    for (const auto& [phase, text] : cases) EXPECT_EQ(LCUAPI::GameToState(phase), text) << phase;
}

// An unknown phase is shown up to 32 characters, and the ellipsis is added just when something was
// cut. The last case has 30 letters and 4 Chinese characters, 34 in all, so two Chinese characters
// remain; counting bytes would cut at a different place. The 20 MB case checks that a huge answer
// still gives a short text.
TEST(GameToState, ShowsAnUnknownPhaseElided) {
    const std::string thirtyTwo(32, 'x');
    const std::string chinese = "中文状态";
    const std::pair<std::string, std::string> cases[] = {
        {thirtyTwo, "未知状态[" + thirtyTwo + "]"},
        {thirtyTwo + "y", "未知状态[" + thirtyTwo + "…]"},
        {std::string(20 << 20, '['), "未知状态[" + std::string(32, '[') + "…]"},
        // Cut by characters, never inside one.
        {std::string(30, 'a') + chinese, "未知状态[" + std::string(30, 'a') + "中文…]"},
    };
    for (const auto& [phase, text] : cases)
        EXPECT_EQ(LCUAPI::GameToState(phase), text) << phase.size();
}

TEST(GameModes, ListsTheModesInTabOrder) {
    // Compared by position, so the table must keep the order of its entries. Queue ids are not
    // unique, 1020 stands under two names, so a lookup from id to name would be ambiguous.
    const std::pair<const char*, const char*> expected[] = {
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
    const auto& modes = LCUAPI::GameModes();
    // The loop below indexes expected by position, so a longer table has to stop the test here.
    ASSERT_EQ(modes.size(), std::size(expected));
    std::size_t i = 0;
    for (const auto& [name, queue] : modes) {
        EXPECT_EQ(name, expected[i].first) << i;
        EXPECT_EQ(queue, expected[i].second) << i;
        ++i;
    }
    // The same table is handed out every time.
    EXPECT_EQ(&modes, &LCUAPI::GameModes());
}

// A space becomes a plus sign, so a real plus must be escaped as %2b. Other characters are escaped
// byte by byte from their UTF-8 form, which makes three escapes of the one character 小. The tilde
// and the apostrophe are escaped too.
TEST(UrlEncode, KeepsSafeCharactersAndEscapesTheRestInLowerCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"pee woo woo", "pee+woo+woo"},
        {"AZaz09-_.!*()", "AZaz09-_.!*()"},
        {"小", "%e5%b0%8f"},
        {"a&b=c?d#e/f", "a%26b%3dc%3fd%23e%2ff"},
        {"%+~'", "%25%2b%7e%27"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(LCUAPI::UrlEncode(in), out) << in;
}

TEST(ChatMessageBody, KeyOrderAndStringIds) {
    using namespace std::chrono;
    // The 870 milliseconds must vanish from the timestamp without rounding 03 up to 04.
    const auto at =
        sys_days{year{2022} / March / 1} + hours{9} + minutes{5} + seconds{3} + milliseconds{870};
    const ChatMessageBody body =
        LCUAPI::MakeChatMessageBody(std::string("123"), std::string("abc"), at);
    // Compared as text because parsing would hide the key order and whether the ids are strings or
    // numbers. The one id passed in fills both fromId and fromSummonerId.
    EXPECT_EQ(LOL_JSON::ToJsonString(body),
              R"({"type":"chat","fromId":"123","fromSummonerId":"123","isHistorical":false,)"
              R"("timestamp":"2022-03-01T09:05:03Z","body":"abc"})");
}

// Fractions of a second are cut, not rounded: rounding 23:59:59.999 on the last day of 1999 would
// move the text into the next year.
TEST(ChatTimestamp, TwoDigitFieldsInUtc) {
    using namespace std::chrono;
    const std::pair<system_clock::time_point, const char*> cases[] = {
        {sys_days{year{2022} / March / 1} + 9h + 5min + 3s, "2022-03-01T09:05:03Z"},
        {sys_days{year{1999} / December / 31} + 23h + 59min + 59s + 999ms, "1999-12-31T23:59:59Z"},
        {sys_days{year{2024} / February / 29}, "2024-02-29T00:00:00Z"},
    };
    for (const auto& [at, text] : cases) EXPECT_EQ(LCUAPI::ChatTimestamp(at), text);
}

}  // namespace
