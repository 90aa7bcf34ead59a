// The real champion panel against the fake web-statistics site over HTTPS
// (the web road's loopback rule), and its apply against the fake client
// through the real relay.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>

#include "Current.h"
#include "CurrentCardItem.h"
#include "MainModel.h"
#include "PanelHarness.h"
#include "SelectHero.h"
#include "TestPeers.h"
#include "WebStats.h"
#include "link/LOL_HTTP.h"
#include "styled/ElButton.h"
#include "styled/PictureBox.h"

namespace fs = std::filesystem;
using testpeers::Response;
using testpeers::Scenario;
namespace web = testpeers::webstats;

namespace {

web::Build B(int keystone, int win, int play, double pickRate = 0.1) {
    web::Build b;
    b.primaryRunes = {keystone, 9111, 9104, 8299};
    b.win = win;
    b.play = play;
    b.pickRate = pickRate;
    return b;
}

// "8000,<keystone>,..." of an entry: enough to tell the test's builds apart.
int KeystoneOf(const std::string& entry) {
    return std::stoi(CurrentCardItem::IdList(entry)[1]);
}

nlohmann::json Page(int id) {
    return {{"autoModifiedSelections", nlohmann::json::array()},
            {"current", true},
            {"id", id},
            {"isActive", true},
            {"isDeletable", true},
            {"isEditable", true},
            {"isValid", true},
            {"lastModified", 1649830000777LL},
            {"name", "page " + std::to_string(id)},
            {"order", 2},
            {"primaryStyleId", 8100},
            {"selectedPerkIds", {8112, 8143, 8138, 8135, 8345, 8347, 5008, 5008, 5003}},
            {"subStyleId", 8200}};
}

class PanelWeb : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        work_ = new testpeers::TempDir("panelweb");
        fs::create_directories(work_->path() / "Proxy");
        fs::create_symlink(PORTRELAY_BIN, work_->path() / "Proxy" / "Portrelay");
        previous_ = new QString(QDir::currentPath());
        QDir::setCurrent(QString::fromStdString(work_->str()));
        panel::LoadRuneTable();
    }
    static void TearDownTestSuite() {
        QDir::setCurrent(*previous_);
        delete previous_;
        delete work_;
    }
    void TearDown() override {
        panel_.reset();
        // Nothing of this test may still run when the next one starts.
        panel::WaitForPoolIdle();
    }

    void StartSite() {
        site_scenario_.write();
        testpeers::FakeClientOptions options;
        options.mode = "web";
        site_ = std::make_unique<testpeers::FakeClient>(site_scenario_, options);
        qputenv("TOLVANE_STATS_ORIGIN", site_->baseUrl().c_str());
        qputenv("TOLVANE_ICON_HOST", site_->baseUrl().c_str());
    }
    Current& NewPanel() {
        panel_ = std::make_unique<Current>();
        panel_->resize(900, 640);
        panel_->show();
        return *panel_;
    }
    // Sets the champion and waits for the fetch to end.
    bool Fetch(const HeroInfo& hero) {
        QSignalSpy ended(panel_.get(), &Current::FetchEnded);
        panel_->setHero(hero);
        return panel::WaitFor([&] { return ended.count() > 0; });
    }
    std::vector<int> Keystones() const {
        std::vector<int> out;
        for (CurrentCardItem* row : panel_->rows()) out.push_back(KeystoneOf(row->CurrentStr));
        return out;
    }
    std::vector<QString> Points() const {
        std::vector<QString> out;
        for (CurrentCardItem* row : panel_->rows()) out.push_back(row->pointLabel()->text());
        return out;
    }
    std::vector<std::pair<QString, QString>> Buttons() const {
        std::vector<std::pair<QString, QString>> out;
        for (auto* b : panel_->TypeChildren())
            out.emplace_back(b->text(), b->property("Tag").toString());
        return out;
    }
    std::vector<std::string> SiteTargets() const {
        std::vector<std::string> out;
        for (const auto& r : site_->requests())
            if (r.path.rfind("/images/", 0) != 0) out.push_back(r.target);
        return out;
    }

    static testpeers::TempDir* work_;
    static QString* previous_;
    Scenario site_scenario_;
    std::unique_ptr<testpeers::FakeClient> site_;
    std::unique_ptr<Current> panel_;
};
testpeers::TempDir* PanelWeb::work_ = nullptr;
QString* PanelWeb::previous_ = nullptr;

const HeroInfo kAhri = panel::Champion("103", "Ahri", "九尾妖狐");
const HeroInfo kAnnie = panel::Champion("1", "Annie", "黑暗之女");

TEST_F(PanelWeb, ButtonsPerPositionRowsBestFirstAndAFilter) {
    web::AddChampionsPage(site_scenario_, "B1");
    web::AddSummary(site_scenario_, "Ahri", Response::Json(web::Summary({"MID", "top", "jungle"})));
    web::AddRunes(site_scenario_, "B1", "Ahri", "mid",
                  Response::Json(web::Runes({{B(8005, 5, 10), B(8008, 7, 10)}, {B(8021, 5, 10)}})));
    web::AddRunes(site_scenario_, "B1", "Ahri", "top",
                  Response::Json(web::Runes({{B(8010, 9, 10), B(8014, 5, 10)}})));
    web::AddRunes(site_scenario_, "B1", "Ahri", "jungle",
                  Response::Json(web::Runes({{B(8017, 1, 4)}})));
    StartSite();
    NewPanel();
    ASSERT_TRUE(Fetch(kAhri));

    EXPECT_EQ(SiteTargets(),
              (std::vector<std::string>{
                  "/champions",
                  "/api/champions/ranked/Ahri/summaries",
                  "/_next/data/B1/champions/Ahri/mid/runes.json?champion=Ahri&position=mid",
                  "/_next/data/B1/champions/Ahri/top/runes.json?champion=Ahri&position=top",
                  "/_next/data/B1/champions/Ahri/jungle/runes.json?champion=Ahri&position=jungle",
              }));
    using P = std::pair<QString, QString>;
    EXPECT_EQ(Buttons(), (std::vector<P>{P("中单", "mid"), P("上单", "top"), P("打野", "jungle")}));
    for (auto* b : panel_->TypeChildren()) EXPECT_EQ(b->size(), QSize(50, 30));
    // Best first; the three builds at 50% in the order they were fetched.
    EXPECT_EQ(Keystones(), (std::vector<int>{8010, 8008, 8005, 8021, 8014, 8017}));
    EXPECT_EQ(Points(), (std::vector<QString>{"上单", "中单", "中单", "中单", "上单", "打野"}));
    for (CurrentCardItem* row : panel_->rows()) {
        EXPECT_EQ(row->name, "九尾妖狐");
        EXPECT_EQ(row->height(), 60);
    }
    EXPECT_EQ(panel_->rows()[0]->winRateLabel()->text(), QStringLiteral("胜率: 90%"));
    ASSERT_TRUE(Current::Select());
    EXPECT_EQ(Current::Select()->alias, std::optional<std::string>("Ahri"));

    panel_->TypeChildren()[1]->click();
    EXPECT_EQ(Keystones(), (std::vector<int>{8010, 8014}));
    panel_->TypeChildren()[0]->click();
    EXPECT_EQ(Keystones(), (std::vector<int>{8008, 8005, 8021}));
    // The buttons stay; filtering asks the site nothing.
    EXPECT_EQ(panel_->TypeChildren().size(), 3);
    EXPECT_EQ(SiteTargets().size(), 5u);
}

TEST_F(PanelWeb, PositionsWithoutBuildsOrAKnownNameStillGetAButton) {
    web::AddChampionsPage(site_scenario_, "B2");
    web::AddSummary(site_scenario_, "Ahri",
                    Response::Json(web::Summary({"support", "MID", "Bottom"})));
    web::AddRunes(site_scenario_, "B2", "Ahri", "support", Response::Json(web::Runes({{}, {}})));
    web::AddRunes(site_scenario_, "B2", "Ahri", "mid",
                  Response::Json(web::Runes({{B(8005, 1, 2)}})));
    web::AddRunes(site_scenario_, "B2", "Ahri", "bottom",
                  Response::Json(web::Runes({{B(8008, 1, 4)}})));
    StartSite();
    NewPanel();
    ASSERT_TRUE(Fetch(kAhri));
    using P = std::pair<QString, QString>;
    EXPECT_EQ(Buttons(), (std::vector<P>{P("辅助", "support"), P("中单", "mid"), P("", "bottom")}));
    EXPECT_EQ(Keystones(), (std::vector<int>{8005, 8008}));
    panel_->TypeChildren()[0]->click();
    EXPECT_TRUE(panel_->rows().empty());
    panel_->TypeChildren()[2]->click();
    EXPECT_EQ(Keystones(), (std::vector<int>{8008}));
    EXPECT_EQ(Points(), (std::vector<QString>{""}));
}

TEST_F(PanelWeb, BuildsWithoutPlaysSortAtTheEndsAndMisshapenBuildsAreSkipped) {
    web::Build shortOne = B(8021, 1, 2);
    shortOne.primaryRunes = {8021, 9111, 9104};
    web::Build unknown = B(8014, 1, 2);
    unknown.shards = {5005, 5008, 9999};
    web::AddChampionsPage(site_scenario_, "B9");
    web::AddSummary(site_scenario_, "Ahri", Response::Json(web::Summary({"mid"})));
    web::AddRunes(site_scenario_, "B9", "Ahri", "mid",
                  Response::Json(web::Runes(
                      {{B(8005, 0, 0), B(8008, 1, 2), shortOne, B(8010, 3, 0), unknown}})));
    StartSite();
    NewPanel();
    const auto before = panel::LogLines().size();
    ASSERT_TRUE(Fetch(kAhri));
    // Infinite first, not-a-number last; neither shows the platform's text.
    EXPECT_EQ(Keystones(), (std::vector<int>{8010, 8008, 8005}));
    const auto rows = panel_->rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->winRateLabel()->text(), QStringLiteral("胜率: —%"));
    EXPECT_EQ(rows[1]->winRateLabel()->text(), QStringLiteral("胜率: 50%"));
    EXPECT_EQ(rows[2]->winRateLabel()->text(), QStringLiteral("胜率: —%"));
    // One line per build left out.
    const auto lines = panel::LogLines();
    ASSERT_EQ(lines.size(), before + 2);
    for (std::size_t i = before; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find(":FillRuneList"), std::string::npos) << lines[i];
}

TEST_F(PanelWeb, AFailingPositionEndsTheFetchWithOneLogLine) {
    const struct {
        const char* what;
        Response answer;
    } cases[] = {
        {"empty text", Response::Text("")},
        {"error page",
         Response::Text("<html><body>502 Bad Gateway</body></html>", 502).type("text/html")},
        {"no pageProps", Response::Json({{"notFound", true}})},
        {"a page without builds",
         Response::Json({{"pageProps", {{"data", {{"rune_pages", {{{"id", 1}}}}}}}}})},
        {"slow and broken", Response::Text("{\"pageProps\":").delay(800)},
    };
    web::AddChampionsPage(site_scenario_, "B3");
    int n = 0;
    for (const auto& c : cases) {
        const std::string alias = "Champ" + std::to_string(++n);
        web::AddSummary(site_scenario_, alias, Response::Json(web::Summary({"top", "mid"})));
        web::AddRunes(site_scenario_, "B3", alias, "top",
                      Response::Json(web::Runes({{B(8005, 1, 2)}})));
        web::AddRunes(site_scenario_, "B3", alias, "mid", c.answer);
    }
    StartSite();
    NewPanel();
    n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = panel::LogLines().size();
        ++n;
        ASSERT_TRUE(
            Fetch(panel::Champion(std::to_string(100 + n), "Champ" + std::to_string(n), "x")));
        EXPECT_TRUE(panel_->TypeChildren().empty());
        EXPECT_TRUE(panel_->rows().empty());
        const auto lines = panel::LogLines();
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_NE(lines.back().find("-Current::LoadRunePages"), std::string::npos) << lines.back();
    }
}

TEST_F(PanelWeb, NoSummaryEndsSilentlyWithThePanelCleared) {
    web::AddChampionsPage(site_scenario_, "B4");
    web::AddSummary(site_scenario_, "Ahri", Response::Json(web::Summary({"mid"})));
    web::AddRunes(site_scenario_, "B4", "Ahri", "mid",
                  Response::Json(web::Runes({{B(8005, 1, 2)}})));
    const Response none[] = {Response::Text(""),
                             Response::Text("<html>404</html>", 404).type("text/html"),
                             Response::Text("null"), Response::Text("{\"data\":").delay(500)};
    for (std::size_t i = 0; i < std::size(none); ++i)
        web::AddSummary(site_scenario_, "None" + std::to_string(i), none[i]);
    StartSite();
    NewPanel();
    for (std::size_t i = 0; i < std::size(none); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(Fetch(kAhri));
        ASSERT_EQ(panel_->rows().size(), 1u);
        const auto logged = panel::LogLines().size();
        const auto asked = SiteTargets().size();
        ASSERT_TRUE(Fetch(panel::Champion("7", "None" + std::to_string(i), "y")));
        EXPECT_TRUE(panel_->rows().empty());
        EXPECT_TRUE(panel_->TypeChildren().empty());
        EXPECT_EQ(panel::LogLines().size(), logged);
        // The champions page and the summary, no rune page.
        EXPECT_EQ(SiteTargets().size(), asked + 2);
    }
}

TEST_F(PanelWeb, ExampleBuildShowsItsRunesAndApplyWritesItIntoTheClient) {
    web::AddChampionsPage(site_scenario_, "B5");
    web::AddSummary(site_scenario_, "Ahri", Response::Json(web::Summary({"mid"})));
    web::Build example;  // 8000,8010,9111,9104,8299 & 8300,8304,8321 & 5005,5008,5002
    example.win = 13;
    example.play = 26;
    example.pickRate = 0.125;
    web::AddRunes(site_scenario_, "B5", "Ahri", "mid", Response::Json(web::Runes({{example}})));
    web::AddRuneIcons(site_scenario_);
    StartSite();

    Scenario client_scenario = Scenario::CopyOf(SCENARIOS_DIR "/champ-select");
    client_scenario.route("GET", "/tolvane-probe", {Response::Text("probe-ok")});
    client_scenario.route("GET", "/lol-perks/v1/currentpage", {Response::Json(Page(5))});
    client_scenario.route("DELETE", "/lol-perks/v1/pages/5", {Response::Empty(204)});
    client_scenario.route("POST", "/lol-perks/v1/pages", {Response::Json(Page(6))});
    client_scenario.write();
    testpeers::FakeClient client(client_scenario);
    ASSERT_TRUE(panel::ConnectChannel(client.port(), client.token()));

    NewPanel();
    ASSERT_TRUE(Fetch(kAhri));
    ASSERT_EQ(panel_->rows().size(), 1u);
    CurrentCardItem* row = panel_->rows()[0];
    EXPECT_EQ(row->CurrentStr, "8000,8010,9111,9104,8299&8300,8304,8321&5005,5008,5002$50$12.5");
    EXPECT_EQ(row->winRateLabel()->text(), QStringLiteral("胜率: 50%"));
    EXPECT_EQ(row->pickRateLabel()->text(), QStringLiteral("登场率: 12.5%"));
    EXPECT_EQ(row->pointLabel()->text(), QStringLiteral("中单"));
    const char* ids[] = {"8000", "8010", "9111", "9104", "8299", "8300",
                         "8304", "8321", "5005", "5008", "5002"};
    for (int k = 0; k < 11; ++k) {
        SCOPED_TRACE(k);
        const std::string icon = *MainModel::RunList()->rune->find(ids[k])->icon;
        const std::string file = icon.substr(icon.rfind('/'));
        EXPECT_EQ(row->slot(k)->address().toStdString(),
                  site_->baseUrl() + "/images/lol/act/img/rune" + file);
        EXPECT_TRUE(panel::WaitFor([&] { return !row->slot(k)->picture().isNull(); }));
    }
    // The champion's picture from the client.
    EXPECT_TRUE(panel::WaitFor([&] { return !panel_->Headimg().isNull(); }));

    row->applyButton()->click();
    ASSERT_TRUE(client.waitForRequest("POST", "/lol-perks/v1/pages", 30000));
    const auto posts = client.requests("POST", "/lol-perks/v1/pages");
    ASSERT_EQ(posts.size(), 1u);
    nlohmann::json expected = Page(5);
    expected["name"] = "Tolvane-九尾妖狐";
    expected["primaryStyleId"] = 8000;
    expected["subStyleId"] = 8300;
    expected["selectedPerkIds"] = {8010, 9111, 9104, 8299, 8304, 8321, 5005, 5008, 5002};
    EXPECT_EQ(nlohmann::json::parse(posts[0].body), expected) << posts[0].body;
    EXPECT_EQ(client.requests("DELETE", "/lol-perks/v1/pages/5").size(), 1u);

    // With the client closed nothing is written.
    client.stop();
    const auto seen = client.requests().size();
    row->applyButton()->click();
    ASSERT_TRUE(panel::WaitForPoolIdle());
    EXPECT_FALSE(CurrentCardItem::ApplyBuild(row->CurrentStr, "九尾妖狐"));
    EXPECT_EQ(client.requests().size(), seen);
}

TEST_F(PanelWeb, OnlyTheNewestOfOverlappingFetchesFillsThePanel) {
    web::AddChampionsPage(site_scenario_, "B6");
    web::AddSummary(site_scenario_, "Annie",
                    Response::Json(web::Summary({"top", "support"})).delay(1500));
    web::AddRunes(site_scenario_, "B6", "Annie", "top",
                  Response::Json(web::Runes({{B(8005, 1, 2)}})));
    web::AddRunes(site_scenario_, "B6", "Annie", "support",
                  Response::Json(web::Runes({{B(8008, 1, 2)}})).delay(500));
    web::AddSummary(site_scenario_, "Ahri", Response::Json(web::Summary({"mid"})));
    web::AddRunes(site_scenario_, "B6", "Ahri", "mid",
                  Response::Json(web::Runes({{B(8021, 1, 3)}})));
    StartSite();
    NewPanel();
    QSignalSpy ended(panel_.get(), &Current::FetchEnded);
    panel_->setHero(kAnnie);
    ASSERT_TRUE(site_->waitForRequest("GET", "/champions", 20000));
    panel_->setHero(kAhri);
    ASSERT_TRUE(panel::WaitFor([&] { return ended.count() > 0; }));
    EXPECT_EQ(Keystones(), (std::vector<int>{8021}));
    // The slow fetch ends later and changes nothing.
    ASSERT_TRUE(site_->waitForRequest("GET", web::RunesPath("B6", "Annie", "support"), 30000));
    ASSERT_TRUE(panel::WaitForPoolIdle());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(Keystones(), (std::vector<int>{8021}));
    using P = std::pair<QString, QString>;
    EXPECT_EQ(Buttons(), (std::vector<P>{P("中单", "mid")}));
    EXPECT_EQ(panel_->rows()[0]->name, "九尾妖狐");
}

TEST_F(PanelWeb, NoChampionFetchesNothingAndThePickerChangesOnlyThePanel) {
    web::AddChampionsPage(site_scenario_, "B7");
    web::AddSummary(site_scenario_, "Annie", Response::Json(web::Summary({"mid"})));
    web::AddRunes(site_scenario_, "B7", "Annie", "mid",
                  Response::Json(web::Runes({{B(8005, 1, 2)}})));
    StartSite();
    Current& current = NewPanel();
    EXPECT_EQ(current.tabs()->count(), 1);
    EXPECT_EQ(current.tabs()->tabText(0), QStringLiteral("OP.GG符文"));
    EXPECT_EQ(current.runeList()->objectName(), QStringLiteral("RuneList"));
    EXPECT_EQ(current.runeList()->maximumHeight(), 520);
    EXPECT_EQ(current.avatar()->size(), QSize(100, 100));
    EXPECT_EQ(current.avatar()->toolTip(), QStringLiteral("双击选择英雄"));
    EXPECT_EQ(current.avatarPicture()->Fill(),
              QStringLiteral("url(res://Tolvane/images/a123654d.png) Clamp Fill"));

    Current::setSelect(std::make_shared<const HeroInfo>(kAhri));
    current.setHero(HeroInfo{});
    panel::WaitForPoolIdle();
    EXPECT_TRUE(SiteTargets().empty());
    EXPECT_EQ(Current::Select()->alias, std::optional<std::string>("Ahri"));

    current.OpenHeroPicker(current.avatar());
    ASSERT_TRUE(current.popup);
    auto* picker = current.popup->findChild<SelectHero*>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->size(), QSize(200, 300));
    QSignalSpy ended(&current, &Current::FetchEnded);
    picker->CallBack()(kAnnie);
    ASSERT_TRUE(panel::WaitFor([&] { return ended.count() > 0; }));
    EXPECT_EQ(Keystones(), (std::vector<int>{8005}));
    EXPECT_EQ(Current::Select()->alias, std::optional<std::string>("Annie"));
    EXPECT_FALSE(current.Hero().ID);
    // A choice of none empties the selection and fetches nothing.
    const auto asked = SiteTargets().size();
    picker->CallBack()(std::nullopt);
    panel::WaitForPoolIdle();
    EXPECT_FALSE(Current::Select());
    EXPECT_EQ(SiteTargets().size(), asked);
    if (current.popup) current.popup->close();
}

TEST_F(PanelWeb, TheDemoSiteServesBuildsForAnyChampion) {
    testpeers::FakeClientOptions options;
    options.mode = "web";
    site_ = std::make_unique<testpeers::FakeClient>(fs::path(DEMO_DIR "/web"), options);
    qputenv("TOLVANE_STATS_ORIGIN", site_->baseUrl().c_str());
    qputenv("TOLVANE_ICON_HOST", site_->baseUrl().c_str());
    NewPanel();
    const auto before = panel::LogLines().size();
    for (const HeroInfo& hero : {kAhri, kAnnie}) {
        SCOPED_TRACE(*hero.alias);
        ASSERT_TRUE(Fetch(hero));
        using P = std::pair<QString, QString>;
        EXPECT_EQ(Buttons(),
                  (std::vector<P>{P("中单", "mid"), P("上单", "top"), P("打野", "jungle")}));
        ASSERT_EQ(panel_->rows().size(), 6u);
        float last = 101;
        for (CurrentCardItem* row : panel_->rows()) {
            const float rate = std::stof(CurrentCardItem::Parts(row->CurrentStr)[1]);
            EXPECT_LE(rate, last);
            last = rate;
        }
    }
    // Every build names runes of the table.
    EXPECT_EQ(panel::LogLines().size(), before);
}

TEST_F(PanelWeb, ScreenshotOfThePanelWithRows) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test command runs under xvfb-run)";
    web::AddChampionsPage(site_scenario_, "B8");
    web::AddSummary(site_scenario_, "Ahri", Response::Json(web::Summary({"mid", "top"})));
    web::AddRunes(site_scenario_, "B8", "Ahri", "mid",
                  Response::Json(web::Runes({{B(8005, 3, 4), B(8008, 1, 2)}})));
    web::AddRunes(site_scenario_, "B8", "Ahri", "top",
                  Response::Json(web::Runes({{B(8010, 2, 3)}})));
    web::AddRuneIcons(site_scenario_);
    StartSite();
    Current& current = NewPanel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&current));
    ASSERT_TRUE(Fetch(kAhri));
    ASSERT_EQ(current.rows().size(), 3u);
    for (CurrentCardItem* row : current.rows())
        for (int k = 0; k < CurrentCardItem::kSlots; ++k)
            ASSERT_TRUE(panel::WaitFor([&] { return !row->slot(k)->picture().isNull(); }));
    QTest::qWait(300);

    const QImage shot = current.screen()->grabWindow(current.winId()).toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(900, 640) * current.devicePixelRatio());
    shot.save(
        QString::fromStdString((fs::path(TOLVANE_OUT_DIR) / "panel-screenshot.png").string()));
    // Rows drawn in their background colour, icons and texts over them.
    int rowPixels = 0;
    std::set<QRgb> colours;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            rowPixels += qRed(p) == 233 && qGreen(p) == 239 && qBlue(p) == 244;
            colours.insert(p);
        }
    EXPECT_GT(rowPixels, 3 * 60 * 200) << "the rows are not drawn";
    EXPECT_GT(colours.size(), 50u) << "icons and texts are not drawn";
}

}  // namespace

int main(int argc, char** argv) {
    return panel::Main(argc, argv);
}
