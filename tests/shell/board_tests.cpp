// The record board as a user meets it: the real model and main window on the
// test command's X server (offscreen without one), the fake game client
// behind the real relay, "查询战绩" pressed, the board's painted pixels, the
// marks in Config.json, the player pop-up's chat posts and the typing into a
// window of a process named "League of Legends".
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>

#include "HeroCard.h"
#include "Isolation.h"
#include "ListBoxItemRecordInfo.h"
#include "MainModel.h"
#include "OneShotTimer.h"
#include "RecordInfo.h"
#include "TestPeers.h"
#include "ViewInfo.h"
#include "Window1.h"
#include "link/LCUAPI.h"
#include "link/LOL_HTTP.h"
#include "link/LOL_JSON.h"
#include "styled/MessageBox.h"
#include "styled/PictureBox.h"
#include "styled/Styles.h"
#include "support/QtWait.h"
#include "support/TestViewServices.h"

namespace fs = std::filesystem;

namespace {

using testpeers::Response;
using testpeers::Scenario;

const char* kRoom = "c1~2f1b0c3e9a47d6b8e5c2a1f0d9e8c7b6a5f4e3d2@sec.pvp.net";

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000) {
    return testsupport::WaitUntil(done, timeoutMs, 50);
}

// The window without its polling timer: the tests press the query
// themselves, so no scheduled query comes in between.
class QuietWindow : public Window1 {
  protected:
    void OnInitialized() override { MainModel::setWindowThis(this); }
};

// One model, one window, one fake client for the whole program: the relay
// is started once per process, as in Tolvane.
struct Shared {
    testpeers::TempDir dir{"board"};
    std::unique_ptr<Scenario> scenario;
    std::unique_ptr<testpeers::FakeClient> client;
    MainModel* model = nullptr;
    QuietWindow* window = nullptr;
};
Shared* g = nullptr;

// The fake client answers from the shared scenario folder from now on.
void UseScenario(const fs::path& shared, const std::function<void(Scenario&)>& extra = {}) {
    Scenario s = Scenario::CopyOf(shared);
    if (extra) extra(s);
    const fs::path tmp = g->scenario->dir() / ".routes.next";
    testpeers::WriteFile(tmp, s.routesJson().dump(1));
    fs::rename(tmp, g->scenario->dir() / "routes.json");
}

ViewInfo* Board() {
    return g->window->findChild<ViewInfo*>(QStringLiteral("ViewInfo"));
}

HeroCard* CardNamed(const QString& name) {
    for (HeroCard* c : Board()->CardWidgets())
        if (c->name() == name) return c;
    return nullptr;
}

// Presses "查询战绩" and waits until the board holds exactly n cards, none
// of them dissolving, and the query has ended.
bool Query(int n) {
    auto* button = g->window->findChild<QAbstractButton*>(QStringLiteral("queryButton"));
    if (!button) return false;
    button->click();
    return WaitFor([n] {
        return g->model->RecordQuery && Board()->CardWidgets().size() == n &&
               Board()->Cards().size() == n;
    });
}

QString ColumnsOfRow(int row) {
    QStringList names(5);
    for (HeroCard* c : Board()->CardWidgets())
        if (c->card()->y == row && c->card()->x() >= 0 && c->card()->x() < 5)
            names[c->card()->x()] = c->name();
    return names.join(QLatin1Char(','));
}

QString KdaText(HeroCard* c) {
    return c->findChild<QLabel*>(QStringLiteral("cardKDA"))->text();
}
QString WpText(HeroCard* c) {
    return c->findChild<QLabel*>(QStringLiteral("cardWP"))->text();
}

// The board as drawn, in board pixels.
QImage Painted() {
    QTest::qWait(100);
    return Board()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int Distance(QRgb a, const QColor& b) {
    return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) +
           std::abs(qBlue(a) - b.blue());
}

// True when a pixel of colour c lies within the rectangle around the point.
bool HasColourNear(const QImage& img, QPoint at, const QColor& c, int radius = 1,
                   int tolerance = 40) {
    for (int y = at.y() - radius; y <= at.y() + radius; ++y)
        for (int x = at.x() - radius; x <= at.x() + radius; ++x)
            if (img.rect().contains(x, y) && Distance(img.pixel(x, y), c) <= tolerance) return true;
    return false;
}

bool HasColour(const QImage& img, const QColor& c, int tolerance = 30) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (Distance(img.pixel(x, y), c) <= tolerance) return true;
    return false;
}

// Where the board draws the marker of a card at an offset: its centre.
QPoint Marker(HeroCard* c, int offset) {
    const QRect r = Board()->CardRect(c->card()->x(), c->card()->y);
    return QPoint(int(r.left() + r.width() * 0.5), r.top() - offset + 2);
}

class RecordBoardTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (g) return;
        g = new Shared;
        fs::create_directories(g->dir / "Proxy");
        fs::copy_file(PORTRELAY_BIN, g->dir / "Proxy" / "Portrelay");
        QDir::setCurrent(QString::fromStdString(g->dir.str()));
        g->scenario = std::make_unique<Scenario>(g->dir / "client");
        fs::create_directories(g->scenario->dir());
        UseScenario(SCENARIOS_DIR "/board-champ-select");
        g->client = std::make_unique<testpeers::FakeClient>(g->scenario->dir());
        testsupport::UseTestViewServices();
        g->model = new MainModel();
        g->window = new QuietWindow;
        g->window->setDataContext(g->model);
        g->window->show();
        QTest::qWaitForWindowExposed(g->window);
    }

    void SetUp() override {
        ASSERT_TRUE(g && g->window && Board());
        // The start-up load has ended (settings and tables read) and the
        // relay carries requests to the fake client.
        ASSERT_TRUE(WaitFor([] { return MainModel::PlayerInfo() && MainModel::Summonerskill(); }));
        ASSERT_TRUE(WaitFor(
            [] {
                if (LCUAPI::LOL_GameState() == "ChampSelect") return true;
                LCUAPI::lockfileInit();
                return false;
            },
            30000))
            << "no request reaches the fake client through the relay";
        g->model->setIsDrawSOLO(false);
        MainModel::setThisGameState(nullptr);
    }
};

// ---------------------------------------------------------------- filling

TEST_F(RecordBoardTest, PlaceholdersFirstThenFiveCardsOfTheChampionSelectInScoreOrder) {
    // bind's placeholders: ten blurred cards named by column, then row.
    if (Board()->CardWidgets().size() == 10 && CardNamed(QStringLiteral("超级无敌:00"))) {
        EXPECT_TRUE(CardNamed(QStringLiteral("超级无敌:41")));
        EXPECT_EQ(CardNamed(QStringLiteral("超级无敌:41"))->card()->y, 1);
    }
    ASSERT_TRUE(Query(5)) << Board()->CardWidgets().size();
    // KDA 3, 5, 5, 0, 1 in chat order A, B, C, D, E: B, C, A, E, D.
    EXPECT_EQ(ColumnsOfRow(0), QStringLiteral("北风,Crow,Ahri Main,666,Dusk"));
    EXPECT_EQ(ColumnsOfRow(1), QStringLiteral(",,,,"));
    const struct {
        const char* name;
        const char* kda;
        const char* wp;
    } numbers[] = {{"北风", "5", "50"},
                   {"Crow", "5", "66.7"},
                   {"Ahri Main", "3", "50"},
                   {"666", "1", "0"},
                   {"Dusk", "0", "0"}};
    for (const auto& n : numbers) {
        HeroCard* c = CardNamed(QString::fromUtf8(n.name));
        ASSERT_TRUE(c) << n.name;
        EXPECT_EQ(KdaText(c), QString::fromUtf8(n.kda)) << n.name;
        EXPECT_EQ(WpText(c), QString::fromUtf8(n.wp)) << n.name;
    }
    // Ranks as the card shows them.
    QStringList texts;
    for (QLabel* l : CardNamed(QStringLiteral("Crow"))->findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("单双:荣耀黄金II(45)")))
        << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("灵活:没有段位"))) << texts.join('|').toStdString();

    // A and B share their last game: one group, the first colour of the
    // shuffled list, drawn 12 px above both; the others are single.
    const QImage off = Painted();
    g->model->setIsDrawSOLO(true);
    ASSERT_TRUE(WaitFor([] { return Board()->IsDrawSOLO(); }, 2000));
    const QImage on = Painted();
    const QColor first = g->model->TeamColor.at(0);
    HeroCard* b = CardNamed(QStringLiteral("北风"));
    HeroCard* a = CardNamed(QStringLiteral("Ahri Main"));
    EXPECT_TRUE(HasColourNear(on, Marker(b, 12), first)) << first.name().toStdString();
    EXPECT_TRUE(HasColourNear(on, Marker(a, 12), first)) << first.name().toStdString();
    // Switched off: the strip above the cards is the same as around it.
    EXPECT_EQ(off.pixel(Marker(b, 12)), off.pixel(Marker(b, 12) + QPoint(0, -6)));
}

TEST_F(RecordBoardTest, TwoQuickPressesRunOneQuery) {
    const auto before = g->client->requests("GET", "/lol-chat/v1/conversations").size();
    auto* button = g->window->findChild<QAbstractButton*>(QStringLiteral("queryButton"));
    button->click();
    button->click();
    // Toasts leave after two seconds: gather them while waiting.
    QSet<QString> seen;
    ASSERT_TRUE(WaitFor([&] {
        for (auto* t : g->window->findChildren<CPF_ElementUI::ToastBubble*>())
            seen.insert(t->text());
        return g->model->RecordQuery && Board()->CardWidgets().size() == 5 &&
               seen.contains(QStringLiteral("查询完毕！！！"));
    }));
    QTest::qWait(1500);
    EXPECT_EQ(Board()->CardWidgets().size(), 5);
    EXPECT_EQ(g->client->requests("GET", "/lol-chat/v1/conversations").size(), before + 1);
    // The second press was told so.
    const QStringList toasts(seen.begin(), seen.end());
    EXPECT_TRUE(toasts.contains(QStringLiteral("游戏状态:请不要重复获取")))
        << toasts.join('|').toStdString();
    EXPECT_TRUE(toasts.contains(QStringLiteral("查询完毕！！！")))
        << toasts.join('|').toStdString();
}

TEST_F(RecordBoardTest, ElevenDistinctLastGamesStillGiveEveryCard) {
    // Eleven players in the room, each with a last game of its own.
    UseScenario(SCENARIOS_DIR "/board-champ-select", [](Scenario& s) {
        nlohmann::json messages = nlohmann::json::array();
        for (int i = 0; i < 11; ++i) {
            const std::string id = std::to_string(501 + i);
            messages.push_back({{"body", "joined_room"}, {"fromId", id}, {"type", "system"}});
            s.routeFirst(
                "GET", "/lol-summoner/v1/summoners/" + id,
                {Response::Json(
                    {{"displayName", "P" + id}, {"puuid", "p-" + id}, {"profileIconId", 1}})});
            s.routeFirst("GET", "/lol-ranked/v1/ranked-stats/p-" + id,
                         {Response::Json({{"queues", nlohmann::json::array()}})});
            s.routeFirst("GET", "/lol-collections/v1/inventories/" + id + "/backdrop",
                         {Response::Json({{"profileIconId", 1}})});
            nlohmann::json game = {
                {"gameId", 9000 + i},
                {"queueId", 420},
                {"participants",
                 {{{"championId", 1},
                   {"spell1Id", 4},
                   {"spell2Id", 14},
                   {"stats", {{"kills", i}, {"deaths", 1}, {"assists", 0}, {"win", true}}}}}}};
            s.routeFirst("GET", "/lol-match-history/v1/products/lol/p-" + id + "/matches",
                         {Response::Json({{"games", {{"games", {game}}}}})});
        }
        s.routeFirst("GET", std::string("/lol-chat/v1/conversations/") + kRoom + "/messages",
                     {Response::Json(messages)});
    });
    ASSERT_TRUE(Query(11)) << Board()->CardWidgets().size();
    std::set<int> columns;
    for (HeroCard* c : Board()->CardWidgets()) columns.insert(c->card()->x());
    EXPECT_EQ(columns.size(), 11u);
    UseScenario(SCENARIOS_DIR "/board-champ-select");
}

TEST_F(RecordBoardTest, GameOfTenFillsOrderIntoRowOneAndLinksPremadesAcrossTheRows) {
    Scenario live(g->dir / "live");
    fs::create_directories(live.dir());
    {
        Scenario copy = Scenario::CopyOf(SCENARIOS_DIR "/board-livedata");
        testpeers::WriteFile(live.dir() / "routes.json", copy.routesJson().dump(1));
    }
    testpeers::FakeClientOptions options;
    options.mode = "livedata";
    options.port = 2999;
    testpeers::FakeClient liveData(live.dir(), options);
    UseScenario(SCENARIOS_DIR "/board-in-game");
    ASSERT_TRUE(WaitFor([] { return LCUAPI::LOL_GameState() == "InProgress"; }));

    ASSERT_TRUE(Query(10)) << Board()->CardWidgets().size();
    EXPECT_EQ(ColumnsOfRow(1), QStringLiteral("Otto,Orin,Opal,Odette,Oskar"));
    EXPECT_EQ(ColumnsOfRow(0), QStringLiteral("Cass,Cyrus,Cato,Cora,Cleo"));

    // Groups in the order of their first card: Otto's game (with Cato, of
    // the other team) at 12 px, the two players without games at 17 px.
    g->model->setIsDrawSOLO(true);
    ASSERT_TRUE(WaitFor([] { return Board()->IsDrawSOLO(); }, 2000));
    const QImage on = Painted();
    const QColor premade = g->model->TeamColor.at(0);
    HeroCard* otto = CardNamed(QStringLiteral("Otto"));
    HeroCard* cato = CardNamed(QStringLiteral("Cato"));
    EXPECT_TRUE(HasColourNear(on, Marker(otto, 12), premade)) << premade.name().toStdString();
    EXPECT_TRUE(HasColourNear(on, Marker(cato, 12), premade)) << premade.name().toStdString();
    // The players without games: Otto, Cass, Orin, Cyrus, Opal, Cato, Cora,
    // Odette (Cato shares Otto's) take the first seven colours, so -1 has the eighth.
    const QColor none = g->model->TeamColor.at(7);
    EXPECT_TRUE(HasColourNear(on, Marker(CardNamed(QStringLiteral("Oskar")), 17), none))
        << none.name().toStdString();
    EXPECT_TRUE(HasColourNear(on, Marker(CardNamed(QStringLiteral("Cleo")), 17), none))
        << none.name().toStdString();

    // A screenshot of the filled board as the X server shows it.
    if (std::getenv("DISPLAY")) {
        QTest::qWait(300);
        QImage shot = g->window->screen()->grabWindow(g->window->winId()).toImage();
        const fs::path file = fs::path(TOLVANE_OUT_DIR) / "screenshots" / "board.png";
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(shot.save(QString::fromStdString(file.string())));
        const QImage back(QString::fromStdString(file.string()));
        EXPECT_EQ(back.size(), QSize(900, 700) * g->window->devicePixelRatio());
        // Drawn: many colours, dark text in the card area.
        std::set<QRgb> colours;
        int dark = 0;
        const QRect cards = Board()->geometry().translated(Board()->mapTo(g->window, QPoint(0, 0)) -
                                                           Board()->pos());
        for (int y = cards.top(); y < cards.bottom(); y += 2)
            for (int x = cards.left(); x < cards.right(); x += 2) {
                colours.insert(back.pixel(x, y));
                dark += qGray(back.pixel(x, y)) < 110;
            }
        EXPECT_GT(colours.size(), 200u);
        EXPECT_GT(dark, 400);
    }
    UseScenario(SCENARIOS_DIR "/board-champ-select");
    ASSERT_TRUE(WaitFor([] { return LCUAPI::LOL_GameState() == "ChampSelect"; }));
}

// ------------------------------------------------------------------ marks

TEST_F(RecordBoardTest, MarksStartRedAreSavedWithTheirTitleAndRemovedWhenUnmarked) {
    PlayerTable marked;
    Player old;
    old.Name = "Crow";
    old.Title = "老朋友";
    marked.set("Crow", old);
    MainModel::setPlayerInfo(std::make_shared<const PlayerTable>(marked));
    ASSERT_TRUE(Query(5));
    HeroCard* crow = CardNamed(QStringLiteral("Crow"));
    ASSERT_TRUE(crow);
    EXPECT_TRUE(crow->IsFill());
    EXPECT_EQ(crow->flag()->toolTip(), QStringLiteral("老朋友"));
    const QImage flag = crow->flag()->grab().toImage();
    EXPECT_TRUE(HasColour(flag, HeroCard::Marked()));
    EXPECT_FALSE(HasColour(flag, HeroCard::Unmarked()));

    HeroCard* dusk = CardNamed(QStringLiteral("Dusk"));
    ASSERT_TRUE(dusk && !dusk->IsFill());
    const QImage grey = dusk->flag()->grab().toImage();
    EXPECT_TRUE(HasColour(grey, HeroCard::Unmarked()));
    EXPECT_FALSE(HasColour(grey, HeroCard::Marked()));
    QTest::mouseClick(dusk->flag(), Qt::LeftButton);
    ASSERT_TRUE(dusk->IsFill());
    ASSERT_TRUE(WaitFor([&] { return dusk->markPopup() && dusk->markPopup()->isVisible(); }, 3000));
    // Typed as the input method hands over a character.
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("坑"));
    QApplication::sendEvent(dusk->titleEditor(), &typed);
    EXPECT_EQ(dusk->flag()->toolTip(), QStringLiteral("坑"));
    auto* save = dusk->markPopup()->findChild<QAbstractButton*>(QStringLiteral("markSave"));
    ASSERT_TRUE(save);
    save->click();
    EXPECT_FALSE(dusk->markPopup()->isVisible());

    g->model->SaveConfig();
    auto config = nlohmann::json::parse(testpeers::ReadFile(g->dir / "Config.json"));
    EXPECT_EQ(config["PlayerInfo"]["Dusk"]["Title"], "坑") << config.dump();
    EXPECT_EQ(config["PlayerInfo"]["Dusk"]["Name"], "Dusk") << config.dump();
    EXPECT_EQ(config["PlayerInfo"]["Crow"]["Title"], "老朋友") << config.dump();

    QTest::mouseClick(dusk->flag(), Qt::LeftButton);
    EXPECT_FALSE(dusk->IsFill());
    g->model->SaveConfig();
    config = nlohmann::json::parse(testpeers::ReadFile(g->dir / "Config.json"));
    EXPECT_FALSE(config["PlayerInfo"].contains("Dusk")) << config.dump();
    MainModel::setPlayerInfo(std::make_shared<const PlayerTable>());
}

// ------------------------------------------------------------------ pop-up

RecordInfo* OpenPopupOf(const QString& name) {
    HeroCard* card = CardNamed(name);
    if (!card) return nullptr;
    QWidget* picture = card->findChild<QWidget*>(QStringLiteral("cardPicture"));
    QTest::mousePress(picture, Qt::LeftButton);
    QTest::mouseRelease(picture, Qt::LeftButton);
    if (!WaitFor(
            [] {
                return g->model->popup != nullptr &&
                       qobject_cast<QWidget*>(g->model->popup)->isVisible();
            },
            3000))
        return nullptr;
    auto* info = g->model->popup->findChild<RecordInfo*>();
    // The first tab is reported after the pop-up has come up.
    if (!info || !WaitFor([info] { return !info->OftenPlay().isEmpty(); }, 3000)) return info;
    return info;
}

std::vector<std::string> PostedBodies() {
    std::vector<std::string> out;
    for (const auto& r : g->client->requests(
             "POST", std::string("/lol-chat/v1/conversations/") + kRoom + "/messages"))
        out.push_back(nlohmann::json::parse(r.body).value("body", ""));
    return out;
}

TEST_F(RecordBoardTest, PopupRatesEveryCardForItsModeAndPostsTheSummary) {
    ASSERT_TRUE(Query(5));
    RecordInfo* info = OpenPopupOf(QStringLiteral("Crow"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->OftenPlay(), QStringLiteral("常玩英雄: 黑暗之女 安妮"));
    ASSERT_EQ(info->matchList()->count(), 3);
    // Each row's two summoner spells (4 and 14) from the spell table, with
    // their descriptions as tooltips.
    auto* row = qobject_cast<ListBoxItemRecordInfo*>(
        info->matchList()->itemWidget(info->matchList()->item(0)));
    ASSERT_TRUE(row);
    const auto spells = MainModel::Summonerskill();
    ASSERT_TRUE(spells && spells->summonerskill);
    const std::int32_t ids[] = {4, 14};
    for (int i = 0; i < 2; ++i) {
        const _55* spell = spells->summonerskill->find(ids[i]);
        ASSERT_TRUE(spell);
        EXPECT_EQ(row->spell(i)->toolTip().toStdString(), spell->description.value_or(""));
        EXPECT_EQ(row->spell(i)->address().toStdString(), spell->icon.value_or(""));
        EXPECT_EQ(row->spell(i)->size(), QSize(28, 28));
    }
    ASSERT_EQ(info->modeTabs()->count(), int(LCUAPI::GameModes().size()));
    EXPECT_EQ(info->modeTabs()->item(2)->text(), QStringLiteral("排位赛单排/双排"));

    // Ranked solo only: A 6 (1 of 1 won), C 6, B 3, and "666" gets 0.
    info->modeTabs()->setCurrentRow(2);
    ASSERT_TRUE(WaitFor(
        [] { return KdaText(CardNamed(QStringLiteral("Ahri Main"))) == QStringLiteral("6"); },
        3000));
    EXPECT_EQ(KdaText(CardNamed(QStringLiteral("Crow"))), QStringLiteral("6"));
    EXPECT_EQ(WpText(CardNamed(QStringLiteral("Crow"))), QStringLiteral("100"));
    EXPECT_EQ(KdaText(CardNamed(QStringLiteral("北风"))), QStringLiteral("3"));
    EXPECT_EQ(WpText(CardNamed(QStringLiteral("北风"))), QStringLiteral("0"));
    EXPECT_EQ(KdaText(CardNamed(QStringLiteral("666"))), QStringLiteral("0"));
    EXPECT_EQ(KdaText(CardNamed(QStringLiteral("Dusk"))), QStringLiteral("0"));
    const std::set<int> top = {CardNamed(QStringLiteral("Ahri Main"))->card()->x(),
                               CardNamed(QStringLiteral("Crow"))->card()->x()};
    EXPECT_EQ(top, (std::set<int>{0, 1}));
    EXPECT_EQ(CardNamed(QStringLiteral("北风"))->card()->x(), 2);
    EXPECT_EQ(info->matchList()->count(), 1);
    EXPECT_EQ(info->OftenPlay(), QStringLiteral("常玩英雄: 黑暗之女 安妮"));
    // A mode the player never played: nothing listed, no most played line.
    info->modeTabs()->setCurrentRow(4);
    ASSERT_TRUE(WaitFor([info] { return info->matchList()->count() == 0; }, 3000));
    EXPECT_EQ(info->OftenPlay(), QString());

    // Back to every mode: "发送5场" with three listed matches, latest first.
    info->modeTabs()->setCurrentRow(0);
    ASSERT_TRUE(WaitFor([info] { return info->matchList()->count() == 3; }, 3000));
    QTest::qWait(100);
    const auto before = PostedBodies().size();
    info->sendFiveButton()->click();
    ASSERT_TRUE(WaitFor([&] { return PostedBodies().size() == before + 1; }, 10000));
    const std::string expected =
        "查询信息如下:\r\n玩家名:Crow\r\n灵活段位:没有段位\r\n单双段位:荣耀黄金II(45)\r\n"
        "安妮|1/1/0|输\r\n安妮|1/1/1|赢\r\n安妮|2/1/0|赢\r\n3场胜率:66.66667%\r\n3场均KDA:5";
    EXPECT_EQ(PostedBodies().back(), expected);
    // Not in a game: nothing is typed, the pop-up stays.
    EXPECT_TRUE(qobject_cast<QWidget*>(g->model->popup)->isVisible());
    qobject_cast<QWidget*>(g->model->popup)->hide();
}

// A process named "League of Legends": the input tests' probe window under
// that name, reporting what reaches it.
class GameWindow {
  public:
    GameWindow() {
        fs::create_directories(dir_ / "Game");
        exe_ = dir_ / "Game" / "League of Legends";
        fs::copy_file(INPUT_PROBE_WINDOW, exe_);
        fs::permissions(exe_, fs::perms::owner_all);
        child_.redirectOutput(dir_ / "probe.out");
        child_.start(exe_.string(), {});
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream in(testpeers::ReadFile(dir_ / "probe.out"));
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }

  private:
    testpeers::TempDir dir_{"game"};
    fs::path exe_;
    testpeers::ChildProcess child_;
};

TEST_F(RecordBoardTest, FiveGamesDuringAGameAlsoTypesTheLineIntoTheGameWindow) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server (the test command runs under xvfb-run)";
    ASSERT_TRUE(Query(5));
    GameWindow game;
    ASSERT_TRUE(
        WaitFor([&] { return !game.lines().empty() && game.lines()[0] == "ready"; }, 10000));
    MainModel::setThisGameState(std::make_shared<const std::string>("InProgress"));
    RecordInfo* info = OpenPopupOf(QStringLiteral("北风"));
    ASSERT_TRUE(info);
    const auto before = PostedBodies().size();
    info->sendFiveButton()->click();
    // The pop-up goes at once; the typing comes a second later.
    EXPECT_FALSE(qobject_cast<QWidget*>(g->model->popup)->isVisible());
    const QString line = QStringLiteral("【北风】->没有段位;【最近战绩:2/2/2(胜) ; 1/1/0(负)】");
    const std::size_t keys = 2 + 2 * std::size_t(line.size());
    auto keyLines = [&] {
        std::vector<std::string> out;
        for (const auto& l : game.lines())
            if (l.rfind("press", 0) == 0 || l.rfind("release", 0) == 0) out.push_back(l);
        return out;
    };
    ASSERT_TRUE(WaitFor([&] { return keyLines().size() >= keys; }, 15000)) << keyLines().size();
    QTest::qWait(800);
    const auto got = keyLines();
    ASSERT_EQ(got.size(), keys) << "something after the text";
    EXPECT_EQ(got[0], "press ff0d 0d");
    EXPECT_EQ(got[1], "release ff0d");
    std::string typed;
    for (std::size_t i = 2; i < got.size(); i += 2) {
        std::istringstream f(got[i]);
        std::string kind, keysym, hex;
        f >> kind >> keysym >> hex;
        for (std::size_t k = 0; k + 1 < hex.size(); k += 2)
            typed += static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16));
    }
    EXPECT_EQ(typed, line.toStdString());
    ASSERT_TRUE(WaitFor([&] { return PostedBodies().size() == before + 1; }, 10000));
    MainModel::setThisGameState(nullptr);
}

TEST_F(RecordBoardTest, WithoutTheGameWindowNothingIsTypedAndTheUserIsTold) {
    ASSERT_TRUE(Query(5));
    ASSERT_TRUE(OpenPopupOf(QStringLiteral("Dusk")));
    g->model->SendToGameChat(QStringLiteral("abc"));
    const fs::path log = g->dir / fs::path(LOL_JSON::LogFileName());
    ASSERT_TRUE(WaitFor(
        [&] {
            return testpeers::ReadFile(log).find("未找到游戏窗口:SendToGameChat") !=
                   std::string::npos;
        },
        5000));
    ASSERT_TRUE(WaitFor(
        [] {
            for (auto* t : g->window->findChildren<CPF_ElementUI::ToastBubble*>())
                if (t->text() == QStringLiteral("未找到游戏窗口")) return true;
            return false;
        },
        3000));
}

}  // namespace

int main(int argc, char** argv) {
    testpeers::EnterOwnNamespaces(argc, argv);
    if (!std::getenv("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int code = RUN_ALL_TESTS();
    // The shared model and window live to the end, like the program's own.
    if (g) {
        std::error_code ignored;
        fs::remove_all(g->dir.path(), ignored);
    }
    return code;
}
