// The rune-build row and the panel's entry texts on their own: formats,
// order, the row's slots and texts, the page an apply writes, and the two
// web settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "Current.h"
#include "CurrentCardItem.h"
#include "MainModel.h"
#include "TestPeers.h"
#include "WebOrigins.h"
#include "styled/ElButton.h"
#include "styled/PictureBox.h"

namespace {

constexpr const char* kExample = "8000,8010,9111,9104,8299&8300,8304,8321&5005,5008,5002$50$12.5";
const char* const kExampleIds[] = {"8000", "8010", "9111", "9104", "8299", "8300",
                                   "8304", "8321", "5005", "5008", "5002"};

const Runeobject* Table() {
    if (!MainModel::RunList()) {
        QFile file(QStringLiteral(":/Tolvane/data/rune_list.json"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        auto table = LoadRuneList(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        EXPECT_TRUE(table);
        if (table) MainModel::setRunList(std::make_shared<const Runeobject>(std::move(*table)));
    }
    return MainModel::RunList().get();
}

const Rune_5001& RuneOf(const char* id) {
    return *Table()->rune->find(id);
}

Build MakeBuild(int win, int play, float pickRate) {
    Build b;
    b.primary_page_id = 8000;
    b.primary_rune_ids = std::vector<std::int32_t>{8010, 9111, 9104, 8299};
    b.secondary_page_id = 8300;
    b.secondary_rune_ids = std::vector<std::int32_t>{8304, 8321};
    b.stat_mod_ids = std::vector<std::int32_t>{5005, 5008, 5002};
    b.win = win;
    b.play = play;
    b.pick_rate = pickRate;
    return b;
}

// Environment variables set for one test and put back after it.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(EntryText, BuildsAndRatesAsTheRowReadsThem) {
    const struct {
        int win, play;
        float pickRate;
        const char* rates;
    } cases[] = {
        {13, 26, 0.125f, "$50$12.5"},
        {1, 3, 0.1234567f, "$33.333336$12.34567"},
        {2, 3, 0.0105f, "$66.66667$1.05"},
        {3, 0, 0.5f, "$∞$50"},
        {0, 0, 0.f, "$NaN$0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rates);
        EXPECT_EQ(Current::EntryText(MakeBuild(c.win, c.play, c.pickRate)),
                  std::string("8000,8010,9111,9104,8299&8300,8304,8321&5005,5008,5002") + c.rates);
    }
    Build missing = MakeBuild(1, 2, 0.1f);
    missing.stat_mod_ids.reset();
    EXPECT_THROW(Current::EntryText(missing), std::exception);
}

TEST(EntryText, RatesUseTheLocaleDecimalSeparator) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Current::RateText(12.5f), "12,5");
    EXPECT_EQ(Current::RateText(50.f), "50");
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(Current::RateText(12.5f), "12.5");
}

TEST(EntryText, StableOrderBestFirstInfinityFirstNotANumberLast) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<Current::RuneEntry> entries = {
        {50, "a", "中单"}, {nan, "b", "中单"}, {inf, "c", "上单"},   {50, "d", "上单"},
        {70, "e", "打野"}, {nan, "f", "打野"}, {12.5f, "g", "中单"}, {50, "h", "打野"},
    };
    Current::SortByWinRate(entries);
    std::string order;
    for (const auto& e : entries) order += e.text;
    EXPECT_EQ(order, "ceadhgbf");
}

TEST(RowEntry, IdsPartsAndWhatARowCannotShow) {
    EXPECT_EQ(CurrentCardItem::IdList(kExample),
              std::vector<std::string>(std::begin(kExampleIds), std::end(kExampleIds)));
    EXPECT_EQ(CurrentCardItem::IdList("1,,2&&3"),
              (std::vector<std::string>{"1", "", "2", "", "3"}));
    const struct {
        const char* entry;
        bool shown;
    } cases[] = {
        {kExample, true},
        {"8000,8010,9111,9104&8300,8304,8321&5005,5008,5002$50$12.5", false},       // 4-3-3
        {"8000,8010,9111,9104,8299,8014&8300,8304,8321&5005,5008$50$12.5", false},  // 6-3-2
        {"8000,8010,9111,9104,8299&8300,8304,8321&5005,5008,9999$50$12.5", false},  // no such rune
        {"8000,8010,9111,9104,8299&8300,8304,8321&5005,5008,5002$50", false},       // no pick rate
        {"8000,8010,9111,9104,8299&8300,8304,8321&5005,5008,5002&5001$50$1", false},
        {"8000,8010,9111,9104,8299&8300,8304,8321&5005,5008,5002$∞$12.5", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(!CurrentCardItem::Problem(c.entry, Table()), c.shown);
    }
}

TEST(RowEntry, ApplyWritesNameStylesAndNinePerksKeepingTheRest) {
    CurrentObject read;
    read.id = 42;
    read.name = "old";
    read.order = 3;
    read.isActive = true;
    read.isDeletable = true;
    read.isEditable = true;
    read.isValid = true;
    read.current = true;
    read.lastModified = 1649830000123;
    read.primaryStyleId = 8100;
    read.subStyleId = 8200;
    read.selectedPerkIds = std::vector<std::int32_t>{1, 2, 3};
    read.autoModifiedSelections = std::vector<lol::Any>{};
    const auto page = CurrentCardItem::WriteBuild(read, kExample, "九尾妖狐");
    ASSERT_TRUE(page);
    CurrentObject expected = read;
    expected.name = "Tolvane-九尾妖狐";
    expected.primaryStyleId = 8000;
    expected.subStyleId = 8300;
    expected.selectedPerkIds =
        std::vector<std::int32_t>{8010, 9111, 9104, 8299, 8304, 8321, 5005, 5008, 5002};
    EXPECT_EQ(*page, expected);

    // Blanks and signs read as .NET's integer reading takes them.
    const auto signedIds = CurrentCardItem::WriteBuild(
        read, " +8000,8010,9111,9104,8299&8300 ,8304,8321&5005,5008,-5002$1$2", "x");
    ASSERT_TRUE(signedIds);
    EXPECT_EQ(signedIds->primaryStyleId, 8000);
    EXPECT_EQ(signedIds->selectedPerkIds->back(), -5002);

    for (const char* bad :
         {"8000,8010,9111,9104,8299&8300,8304,8321$50$12.5",
          "80a0,8010,9111,9104,8299&8300,8304,8321&5005,5008,5002$1$1", "8000,8010&8300&5005$1$1",
          "8000,8010,9111,9104,8299&8300,8304,8321&5005,5008,99999999999$1$1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(CurrentCardItem::WriteBuild(read, bad, "x"));
    }
}

TEST(RowConverters, PicturesTooltipsAndRates) {
    const QList<Rune_5001> items = CurrentCardItem::MakeItems(kExample, Table());
    ASSERT_EQ(items.size(), 13);
    for (int k = 0; k < 11; ++k) {
        SCOPED_TRACE(k);
        const Rune_5001& rune = RuneOf(kExampleIds[k]);
        EXPECT_EQ(CurrentCardItem::PictureOf(items, k), QStringLiteral("url(") +
                                                            QString::fromStdString(*rune.icon) +
                                                            QStringLiteral(") no-repeat fill"));
        const QString tip = CurrentCardItem::TooltipOf(items, k);
        EXPECT_TRUE(tip.startsWith(QString::fromStdString(*rune.name) + QStringLiteral("\r\n")))
            << tip.toStdString();
        EXPECT_FALSE(tip.contains(QLatin1Char('<'))) << tip.toStdString();
    }
    EXPECT_EQ(CurrentCardItem::WinRateOf(items), QStringLiteral("胜率: 50%"));
    EXPECT_EQ(CurrentCardItem::PickRateOf(items), QStringLiteral("登场率: 12.5%"));
    // Absent value: empty texts.
    EXPECT_EQ(CurrentCardItem::PictureOf({}, 0), QString());
    EXPECT_EQ(CurrentCardItem::TooltipOf({}, 3), QString());
    EXPECT_EQ(CurrentCardItem::WinRateOf({}), QString());
    // A rate of a build without plays shows as a dash.
    const QList<Rune_5001> endless = CurrentCardItem::MakeItems(
        "8000,8010,9111,9104,8299&8300,8304,8321&5005,5008,5002$∞$NaN", Table());
    EXPECT_EQ(CurrentCardItem::WinRateOf(endless), QStringLiteral("胜率: —%"));
    EXPECT_EQ(CurrentCardItem::PickRateOf(endless), QStringLiteral("登场率: —%"));
    EXPECT_EQ(CurrentCardItem::ShownRate("12.345678"), QStringLiteral("12.345678"));
}

TEST(RowConverters, IconsFromTheFolderOrTheConfiguredHost) {
    const QList<Rune_5001> items = CurrentCardItem::MakeItems(kExample, Table());
    {
        ScopedEnv host("TOLVANE_ICON_HOST", "https://127.0.0.1:4443");
        EXPECT_EQ(CurrentCardItem::PictureOf(items, 1),
                  QStringLiteral("url(https://127.0.0.1:4443/images/lol/act/img/rune/"
                                 "Conqueror.png) no-repeat fill"));
        EXPECT_EQ(CurrentCardItem::InitialPicture(5),
                  QStringLiteral(
                      "url(https://127.0.0.1:4443/images/lol/act/img/rune/zz.png) no-repeat fill"));
    }
    EXPECT_EQ(
        CurrentCardItem::InitialPicture(0),
        QStringLiteral("url(https://game.gtimg.cn/images/lol/act/img/rune/jm.png) no-repeat fill"));

    testpeers::TempDir dir("runeicon");
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir.str()));
    QDir().mkpath(QStringLiteral("RuneIcon"));
    const QString local = QDir::current().filePath(QStringLiteral("RuneIcon/Conqueror.png"));
    EXPECT_EQ(CurrentCardItem::PictureOf(items, 1),
              QStringLiteral("url(") + local + QStringLiteral(") no-repeat fill"));
    // A rune without an icon leaves its slot empty, never the folder itself.
    QList<Rune_5001> blank = items;
    blank[2].icon.reset();
    EXPECT_EQ(CurrentCardItem::PictureOf(blank, 2), QString());
    QDir::setCurrent(previous);
}

TEST(Row, SlotsTextsAndHoverBorder) {
    Table();
    CurrentCardItem row;
    row.resize(880, 60);
    // Sample texts until the row is filled.
    EXPECT_EQ(row.pointLabel()->text(), QStringLiteral("打野"));
    EXPECT_EQ(row.winRateLabel()->text(), QStringLiteral("胜率: 58%"));
    EXPECT_EQ(row.slot(1)->Fill(), CurrentCardItem::InitialPicture(1));
    row.CurrentStr = kExample;
    row.name = "九尾妖狐";
    row.setPoint(QStringLiteral("中单"));
    row.Initialize();
    EXPECT_EQ(row.pointLabel()->text(), QStringLiteral("中单"));
    EXPECT_EQ(row.winRateLabel()->text(), QStringLiteral("胜率: 50%"));
    EXPECT_EQ(row.pickRateLabel()->text(), QStringLiteral("登场率: 12.5%"));
    EXPECT_EQ(row.applyButton()->text(), QStringLiteral("应用"));
    EXPECT_TRUE(row.slot(1)->toolTip().startsWith(QStringLiteral("征服者\r\n")))
        << row.slot(1)->toolTip().toStdString();
    EXPECT_EQ(row.applyButton()->size(), QSize(60, 30));

    const int sizes[] = {50, 50, 39, 39, 39, 50, 39, 39, 29, 29, 29};
    double x = 2 + 10;
    for (int k = 0; k < 11; ++k) {
        SCOPED_TRACE(k);
        x += (k == 5 || k == 8) ? 20.0 : 10.9921875;
        EXPECT_DOUBLE_EQ(row.slotLeft(k), x);
        EXPECT_EQ(row.slot(k)->size(), QSize(sizes[k], sizes[k]));
        EXPECT_EQ(row.slot(k)->x(), int(std::lround(x)));
        EXPECT_EQ(row.slot(k)->address(), QString::fromStdString(*RuneOf(kExampleIds[k]).icon));
        x += sizes[k];
    }

    EXPECT_FALSE(row.borderFill().isValid());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&row, &enter);
    EXPECT_EQ(row.borderFill(), QColor("#c38f2c"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&row, &leave);
    EXPECT_FALSE(row.borderFill().isValid());

    CurrentCardItem unknown;
    unknown.setPoint(QString());
    EXPECT_EQ(unknown.pointLabel()->text(), QString());
}

TEST(WebSettings, OnlyHttpOriginsPassAndTheDefaultsAreTheRealSites) {
    const struct {
        const char* text;
        const char* origin;  // nullptr: refused
    } cases[] = {
        {"https://www.op.gg", "https://www.op.gg"},
        {"https://www.op.gg/", "https://www.op.gg"},
        {"HTTP://127.0.0.1:8443", "http://127.0.0.1:8443"},
        {"  https://Example.COM  ", "https://example.com"},
        {"https://[::1]:9443", "https://[::1]:9443"},
        {"ftp://www.op.gg", nullptr},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"https://user:secret@www.op.gg", nullptr},
        {"https://www.op.gg/champions", nullptr},
        {"https://www.op.gg?x=1", nullptr},
        {"https://www.op.gg#top", nullptr},
        {"//www.op.gg", nullptr},
        {"www.op.gg", nullptr},
        {"https://", nullptr},
        {"https://www.op.gg:99999", nullptr},
        {"https://www op.gg", nullptr},
        {"https://evil.example\r\nHost: x", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto origin = WebOrigins::SafeOrigin(c.text);
        if (c.origin) {
            ASSERT_TRUE(origin);
            EXPECT_EQ(*origin, c.origin);
        } else {
            EXPECT_FALSE(origin) << *origin;
        }
    }
    {
        ScopedEnv a("TOLVANE_STATS_ORIGIN", nullptr);
        ScopedEnv b("TOLVANE_ICON_HOST", nullptr);
        EXPECT_EQ(WebOrigins::StatsOrigin(), "https://www.op.gg");
        EXPECT_EQ(WebOrigins::IconHost(), "https://game.gtimg.cn");
    }
    testpeers::TempDir dir("weborigins");
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir.str()));
    {
        ScopedEnv a("TOLVANE_STATS_ORIGIN", "https://127.0.0.1:1234/");
        EXPECT_EQ(WebOrigins::StatsOrigin(), "https://127.0.0.1:1234");
        ScopedEnv b("TOLVANE_ICON_HOST", "file:///tmp");
        EXPECT_EQ(WebOrigins::IconHost(), "https://game.gtimg.cn");
        EXPECT_EQ(WebOrigins::RebaseIcon("https://game.gtimg.cn/images/x.png"),
                  "https://game.gtimg.cn/images/x.png");
    }
    ScopedEnv c("TOLVANE_ICON_HOST", "http://localhost:81");
    EXPECT_EQ(WebOrigins::RebaseIcon("https://game.gtimg.cn/images/x.png"),
              "http://localhost:81/images/x.png");
    EXPECT_EQ(WebOrigins::RebaseIcon("https://game.gtimg.cnx/images/x.png"),
              "https://game.gtimg.cnx/images/x.png");
    EXPECT_EQ(WebOrigins::RebaseIcon("https://other.host/images/x.png"),
              "https://other.host/images/x.png");
    QDir::setCurrent(previous);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
