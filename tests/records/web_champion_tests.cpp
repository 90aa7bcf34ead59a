// Web statistics and champion data: binding by key, failing reads.
#include <gtest/gtest.h>

#include "ReadCases.h"
#include "records/ChampionData.h"
#include "records/WebStats.h"

namespace {

// Reads web statistics, rune build pages and champion data from JSON and checks how keys and
// values land in nested records. FirstPosition opens Data and Positions and takes the first
// element without checking, so a test asserts all of that before calling it. The other checks
// likewise walk down from the root, proving each optional level present first. The rune page tests
// share one JSON text, which is also extended with extra members to show that they change nothing.
// Failing rows hold a wrong type or a fraction in an integer member.
const Position& FirstPosition(const summaries& s) {
    return s.Data->Positions->front();
}

// Member names such as WinRate differ from their keys, here win_rate, so binding rests on a name
// given to the member. The last failing row shows that even a member no one reads can reject the
// document if its value does not fit.
TEST(WebStatsRecords, Summary) {
    RunReadCases<summaries>({
        {"positions by name", R"({"data":{"positions":[{"name":"TOP"},{"name":"MID"}]}})", true,
         [](const summaries& s) {
             ASSERT_TRUE(s.Data && s.Data->Positions);
             ASSERT_EQ(s.Data->Positions->size(), 2u);
             EXPECT_EQ((*s.Data->Positions)[0].Name, "TOP");
             EXPECT_EQ((*s.Data->Positions)[1].Name, "MID");
         }},
        {"nested stats and tier data",
         R"({"data":{"result":"ok","id":1,"positions":[{"name":"top","stats":{"win_rate":0.51,"role_rate":0.9,"tier_data":{"tier":2,"rank":7,"rank_diff":-3}}}]},"meta":{"version":"14.13"}})",
         true,
         [](const summaries& s) {
             ASSERT_TRUE(s.Data && s.Data->Positions && !s.Data->Positions->empty());
             EXPECT_EQ(s.Data->result, "ok");
             const Position& p = FirstPosition(s);
             ASSERT_TRUE(p.Stats && p.Stats->TierData);
             // Comparing with == works since the member and the literal are both double, so 0.51
             // rounds to the same nearest value on each side.
             EXPECT_EQ(p.Stats->WinRate, 0.51);
             EXPECT_EQ(p.Stats->RoleRate, 0.9);
             // A rank difference may be negative, so this member has to stay signed.
             EXPECT_EQ(p.Stats->TierData->RankDiff, -3);
             ASSERT_TRUE(s.Meta);
             EXPECT_EQ(s.Meta->Version, "14.13");
         }},
        {"key in other letter case binds",
         R"({"DATA":{"average_stats":{"Win_Rate":0.5,"PICK_RATE":0.25}}})", true,
         [](const summaries& s) {
             ASSERT_TRUE(s.Data && s.Data->AverageStats);
             // Win_Rate and PICK_RATE bind because only letter case is ignored; the underscore
             // must still be there, as the next row shows.
             EXPECT_EQ(s.Data->AverageStats->WinRate, 0.5);
             EXPECT_EQ(s.Data->AverageStats->PickRate, 0.25);
         }},
        {"key without the underscore is skipped",
         R"({"data":{"average_stats":{"winrate":0.5,"WinRate":0.6}}})", true,
         [](const summaries& s) {
             ASSERT_TRUE(s.Data && s.Data->AverageStats);
             // Neither winrate nor WinRate reaches the member, although the second is spelled
             // exactly like it. The rate stays 0.0, which looks the same as a rate that was sent
             // as zero.
             EXPECT_EQ(s.Data->AverageStats->WinRate, 0.0);
         }},
        {"kda holds any value", R"({"data":{"average_stats":{"kda":{"kills":3.5}}}})", true,
         [](const summaries& s) {
             ASSERT_TRUE(s.Data && s.Data->AverageStats);
             // Kda takes an object as readily as a number, so a user has to look at its kind
             // before reading it.
             EXPECT_EQ(s.Data->AverageStats->Kda.kind(), lol::JValue::Kind::Object);
         }},
        {"text in a rate fails", R"({"data":{"positions":[{"stats":{"win_rate":"high"}}]}})",
         false},
        {"fraction in a 64-bit field fails", R"({"data":{"id":1.5}})", false},
        {"fraction in an unused 64-bit field fails", R"({"data":{"average_stats":{"tier":2.5}}})",
         false},
    });
}

// Page and build repeat several keys, such as play, win and pick_rate, with different values, so a
// mix-up of the two levels would show. The text must end with the brace that closes the root
// object, because the next test inserts in front of it.
const std::string kRunePage =
    R"({"pageProps":{"data":{"rune_pages":[{"id":1,"primary_page_id":8000,"secondary_page_id":8100,"play":100,"pick_rate":0.5,"win":55,)"
    R"("builds":[{"id":7,"primary_page_id":8000,"primary_rune_ids":[8010,9111,9104,8299],"secondary_page_id":8100,)"
    R"("secondary_rune_ids":[8139,8135],"stat_mod_ids":[5005,5008,5002],"play":40,"win":22,"pick_rate":0.1234567}]}]}}})";

TEST(WebStatsRecords, RuneBuildPage) {
    // Read once up front as the expected result for the row with extra members. It is asserted
    // here because that row's check opens it through a captured reference.
    auto plain = LOL_JSON::ToJson<Runes_Rootobject>(kRunePage);
    ASSERT_TRUE(plain);
    std::string withFramework = kRunePage;
    // Position size() - 1 is that of the final brace, so the new text lands just inside the root
    // object. With {"a":1}, seven characters long, it would go in at index 6, after the 1, which
    // is why it starts with a comma.
    withFramework.insert(
        withFramework.size() - 1,
        R"(,"page":"/champions/[champion]/build","query":{"champion":"annie"},"buildId":"x","isFallback":false,"gssp":true)");
    RunReadCases<Runes_Rootobject>({
        {"builds", kRunePage, true,
         [](const Runes_Rootobject& r) {
             ASSERT_TRUE(r.pageProps && r.pageProps->data && r.pageProps->data->rune_pages);
             const Rune_Pages& page = r.pageProps->data->rune_pages->front();
             ASSERT_TRUE(page.builds);
             const Build& b = page.builds->front();
             EXPECT_EQ(b.primary_page_id, 8000);
             // Whole vectors are compared, so order and length count as well as the ids. The
             // parentheses keep the commas in the braces from splitting the macro's arguments.
             EXPECT_EQ(b.primary_rune_ids, (std::vector<std::int32_t>{8010, 9111, 9104, 8299}));
             EXPECT_EQ(b.secondary_rune_ids, (std::vector<std::int32_t>{8139, 8135}));
             EXPECT_EQ(b.stat_mod_ids, (std::vector<std::int32_t>{5005, 5008, 5002}));
             EXPECT_EQ(b.play, 40);
             EXPECT_EQ(b.win, 22);
             // held in single precision
             EXPECT_EQ(b.pick_rate, 0.1234567f);
             // The page has its own pick_rate of 0.5, apart from the 0.1234567 of the build inside
             // it.
             EXPECT_EQ(page.pick_rate, 0.5f);
         }},
        {"members beside pageProps are skipped", withFramework, true,
         [&](const Runes_Rootobject& r) { EXPECT_EQ(r, *plain); }},
        {"no pageProps", R"({"props":{"x":1}})", true,
         [](const Runes_Rootobject& r) { EXPECT_FALSE(r.pageProps); }},
        {"null pageProps", R"({"pageProps":null})", true,
         [](const Runes_Rootobject& r) { EXPECT_FALSE(r.pageProps); }},
        {"null data", R"({"pageProps":{"data":null}})", true,
         [](const Runes_Rootobject& r) {
             // The null rows move down one level at a time: pageProps, then data, then rune_pages.
             // Everything above the null is present and only the null part has no value, so a user
             // must test each level in turn.
             ASSERT_TRUE(r.pageProps);
             EXPECT_FALSE(r.pageProps->data);
         }},
        {"null rune pages", R"({"pageProps":{"data":{"rune_pages":null}}})", true,
         [](const Runes_Rootobject& r) {
             ASSERT_TRUE(r.pageProps && r.pageProps->data);
             EXPECT_FALSE(r.pageProps->data->rune_pages);
         }},
        {"fraction in a 32-bit field fails",
         R"({"pageProps":{"data":{"rune_pages":[{"builds":[{"play":1.5}]}]}}})", false},
        {"fraction in a rune id fails",
         R"({"pageProps":{"data":{"rune_pages":[{"builds":[{"stat_mod_ids":[5005.5]}]}]}}})",
         false},
    });
}

// In the failing rows one bad number deep in a spell or skin, such as 1.5 as the second element of
// maxAmmo, rejects the champion entirely, even though the name beside it is valid.
TEST(ChampionDataRecords, Reads) {
    RunReadCases<HeroRootobject>({
        {"unknown members are skipped",
         R"({"name":"Annie","formulas":{"a":[1,2]},"extra":[{"x":null}],"title":""})", true,
         [](const HeroRootobject& h) {
             EXPECT_EQ(h.name, "Annie");
             EXPECT_EQ(h.title, "");  // empty, not absent
             EXPECT_FALSE(h.alias);
         }},
        {"effect amounts in numeric order",
         R"({"spells":[{"effectAmounts":{"Effect1Amount":[1],"Effect10Amount":[2,2.5]},"costCoefficients":[0,1]}]})",
         true,
         [](const HeroRootobject& h) {
             ASSERT_TRUE(h.spells && !h.spells->empty());
             const Spell& s = h.spells->front();
             ASSERT_TRUE(s.effectAmounts);
             // Keys are matched whole, so Effect10Amount does not end up in Effect1Amount despite
             // the shared beginning. The list [2,2.5] also shows whole numbers and fractions
             // mixing in a list of floats.
             EXPECT_EQ(s.effectAmounts->Effect1Amount, (std::vector<float>{1}));
             EXPECT_EQ(s.effectAmounts->Effect10Amount, (std::vector<float>{2, 2.5f}));
             EXPECT_FALSE(s.effectAmounts->Effect2Amount);
         }},
        {"emblem positions skip every key",
         R"({"skins":[{"emblems":[{"name":"e","emblemPath":{"large":"l","small":"s"},"positions":{"vertical":"top","n":1}}]}]})",
         true,
         [](const HeroRootobject& h) {
             ASSERT_TRUE(h.skins && !h.skins->empty() && h.skins->front().emblems);
             const Emblem& e = h.skins->front().emblems->front();
             // The keys vertical and n are skipped, but the object itself still makes positions
             // present. A list in its place fails, as the last row shows.
             ASSERT_TRUE(e.positions);
             ASSERT_TRUE(e.emblemPath);
             EXPECT_EQ(e.emblemPath->small, "s");
             EXPECT_EQ(e.emblemPath->large, "l");
         }},
        {"chroma descriptions and rarities",
         R"({"skins":[{"chromas":[{"id":2,"colors":["#fff"],"descriptions":[{"region":"riot","description":"d"}],"rarities":[{"region":"TENCENT","rarity":1}]}]}]})",
         true,
         [](const HeroRootobject& h) {
             ASSERT_TRUE(h.skins && h.skins->front().chromas);
             // This reference points into the record passed to the check, so it holds only as long
             // as that record does; nothing is copied on the way down through skins and chromas.
             const Chroma& c = h.skins->front().chromas->front();
             ASSERT_TRUE(c.rarities);
             EXPECT_EQ(c.rarities->front().rarity, 1);
             ASSERT_TRUE(c.descriptions);
             EXPECT_EQ(c.descriptions->front().description, "d");
         }},
        {"skin video paths hold any value",
         R"({"skins":[{"splashVideoPath":{"webm":"a.webm"},"collectionSplashVideoPath":"c.webm","featuresText":null}]})",
         true,
         [](const HeroRootobject& h) {
             ASSERT_TRUE(h.skins && !h.skins->empty());
             const Skin& s = h.skins->front();
             // The three generic members show three kinds side by side: an object, a text read
             // through text(), and a null. For these members null is a value of its own, asked for
             // with isNull(), not a missing optional.
             EXPECT_EQ(s.splashVideoPath.kind(), lol::JValue::Kind::Object);
             EXPECT_EQ(s.collectionSplashVideoPath.text(), "c.webm");
             EXPECT_TRUE(s.featuresText.isNull());
         }},
        {"fraction in maxAmmo fails", R"({"name":"Annie","spells":[{"ammo":{"maxAmmo":[0,1.5]}}]})",
         false},
        {"fraction in a skin line id fails", R"({"skins":[{"skinLines":[{"id":0.5}]}]})", false},
        {"positions that are no object fail", R"({"skins":[{"emblems":[{"positions":[1]}]}]})",
         false},
    });
}

}  // namespace
