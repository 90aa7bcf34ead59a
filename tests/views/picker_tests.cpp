// The champion picker: search over id, keywords and name; one callback per
// choice; the popup hidden on a choice.
#include <QFile>
#include <QListWidget>
#include <QtTest>

#include "ListBoxItem1.h"
#include "SelectHero.h"
#include "styled/ElTextBox.h"
#include "styled/Styles.h"

namespace {

// These tests run the picker on a small hand-made table, inside a Host that places it in a real
// popup and records every callback. Text put in the search box narrows Items() and the list box
// together, while a change of selection calls back with the chosen hero or with none. The matching
// rule and the row view are also tested on their own, and one search is repeated on the embedded
// champion list against a plain substring search.
HeroInfo MakeHero(const char* id, const char* name, const char* keywords) {
    HeroInfo h;
    h.ID = id;
    h.name = name;
    h.keywords = keywords;
    h.alias = "A";
    h.squarePortraitPath = std::string("/lol-game-data/assets/v1/champion-icons/") + id + ".png";
    return h;
}

// The rows are picked to separate the search fields: 99 has a digit 1 only in its keywords, and 21
// has empty keywords and can be found only by id or name.
QList<HeroInfo> Table() {
    return {
        MakeHero("1", "黑暗之女", "安妮,火女,Annie,anni,hnzn"),
        MakeHero("10", "正义天使", "凯尔,天使,Kayle,kaier,ke"),
        MakeHero("21", "赏金猎人", ""),
        MakeHero("99", "光辉女郎", "拉克丝,光辉,Lux,lakesi,lks,1号"),
        MakeHero("103", "九尾妖狐", "阿狸,狐狸,Ahri,ali,al"),
        MakeHero("54", "天使之翼", "天使,angel"),  // "天使" in both keywords and name
    };
}

// A hero without an ID shows as "?", so it still takes its place in a comparison instead of
// vanishing.
QStringList Ids(const QList<HeroInfo>& heroes) {
    QStringList ids;
    for (const HeroInfo& h : heroes) ids << QString::fromStdString(h.ID.value_or("?"));
    return ids;
}

// The popup is declared before the picker because members are built in that order and the picker
// takes it as parent, which also makes the popup its owner. The callback captures this, so a Host
// must stay where it was built.
struct Host {
    QWidget popup{nullptr, Qt::Popup};
    SelectHero* picker = new SelectHero(&popup);
    QList<std::optional<HeroInfo>> calls;

    explicit Host(const QList<HeroInfo>& heroes) {
        Styles::ApplyPopupSheets(&popup);
        // The list is filled before the callback is installed, so calls holds nothing from the
        // filling itself.
        picker->setItemsClone(heroes);
        picker->setCallBack([this](const std::optional<HeroInfo>& h) { calls << h; });
        picker->resize(200, 300);
        popup.resize(200, 300);
        popup.show();
    }
    // Replaces the whole text in one step, so a second call starts a new search and does not
    // extend the first.
    void type(const QString& text) { picker->searchBox()->setText(text); }
};

}  // namespace

class PickerTests : public QObject {
    Q_OBJECT

  private slots:
    void startsWithTheWholeListInTableOrder() {
        Host host(Table());
        QVERIFY(host.picker->IsInitialized());
        QCOMPARE(Ids(host.picker->Items()), Ids(Table()));
        QCOMPARE(host.picker->listBox()->count(), 6);
        QCOMPARE(host.picker->searchBox()->Placeholder(), QStringLiteral("查询英雄名称，拼音，id"));
        QCOMPARE(Styles::StyleClasses(host.picker->searchBox()),
                 (QStringList{"single", "el-textbox"}));
        QVERIFY(host.calls.isEmpty());
    }

    void search_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("empty") << "" << QStringList{"1", "10", "21", "99", "103", "54"};
        // Ids 1, 10, 21 and 103 contain the digit, 99 matches through the keyword "1号", and 54 has
        // no 1 in any field.
        QTest::newRow("digit 1 anywhere") << "1" << QStringList{"1", "10", "21", "99", "103"};
        QTest::newRow("id") << "103" << QStringList{"103"};
        QTest::newRow("pinyin") << "lks" << QStringList{"99"};
        QTest::newRow("chinese keyword") << "阿狸" << QStringList{"103"};
        QTest::newRow("name") << "黑暗" << QStringList{"1"};
        QTest::newRow("capital alias") << "Annie" << QStringList{"1"};
        QTest::newRow("case-sensitive") << "ANNIE" << QStringList{};
        // The keywords of hero 10 hold "Kayle" and "kaier" but no lower-case "kayle", so ignoring
        // case would wrongly find it.
        QTest::newRow("lower case is not capital") << "kayle" << QStringList{};
        QTest::newRow("empty keywords found by name") << "赏金" << QStringList{"21"};
        QTest::newRow("empty keywords found by id") << "21" << QStringList{"21"};
        QTest::newRow("keywords and name listed once") << "天使" << QStringList{"10", "54"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
    }
    void search() {
        QFETCH(QString, key);
        QFETCH(QStringList, ids);
        Host host(Table());
        host.type(key);
        QCOMPARE(Ids(host.picker->Items()), ids);
        QCOMPARE(host.picker->listBox()->count(), ids.size());
        QVERIFY(host.calls.isEmpty());  // narrowing the list chooses nothing
        QVERIFY(host.popup.isVisible());
    }

    void deletingTheTextRestoresTheList() {
        Host host(Table());
        host.type("lks");
        QCOMPARE(host.picker->Items().size(), 1);
        host.type("");
        QCOMPARE(Ids(host.picker->Items()), Ids(Table()));
    }

    // An unset field is not treated as an empty text: the empty key finds every row of the table,
    // yet it does not match a hero with no fields set. One present field is enough for a match.
    void absentTextsNeverMatch() {
        HeroInfo bare;
        bare.ID = "7";
        QVERIFY(SelectHero::Matches(bare, "7"));
        QVERIFY(!SelectHero::Matches(bare, "x"));
        HeroInfo none;
        QVERIFY(!SelectHero::Matches(none, ""));
    }

    void choosingARowHidesThePopupAndCallsBackOnce() {
        Host host(Table());
        host.type("天使");
        QListWidget* list = host.picker->listBox();
        // The search leaves 10 and 54, so row 1 is hero 54, whereas in the full table it would be
        // hero 10. visualItemRect() is in viewport coordinates, which is why the click goes to the
        // viewport.
        const QRect row = list->visualItemRect(list->item(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(host.calls.size(), 1);
        QVERIFY(host.calls[0].has_value());
        QCOMPARE(host.calls[0]->ID, std::optional<std::string>("54"));
        QVERIFY(!host.popup.isVisible());
        auto* view = qobject_cast<ListBoxItem1*>(list->itemWidget(list->item(1)));
        QVERIFY(view->IsSelected());
        QCOMPARE(view->background(), QColor(203, 233, 246));
    }

    void noSelectionCallsBackWithNone() {
        Host host(Table());
        QListWidget* list = host.picker->listBox();
        // Selecting through the item changes the selection without a mouse. The first step reports
        // hero 1, the second leaves nothing selected and must report an empty optional.
        list->item(0)->setSelected(true);
        list->item(0)->setSelected(false);
        QCOMPARE(host.calls.size(), 2);
        QCOMPARE(host.calls[0]->ID, std::optional<std::string>("1"));
        QVERIFY(!host.calls[1].has_value());
    }

    void rowShowsNameAndIdWithHoverAndSelectedColours() {
        ListBoxItem1 row(MakeHero("1", "黑暗之女", "安妮"));
        row.resize(200, 40);
        row.show();
        QCOMPARE(row.height(), 40);
        QCOMPARE(row.nameText()->text(), QStringLiteral("黑暗之女"));
        QCOMPARE(row.nameText()->pos(), QPoint(40, 5));
        QCOMPARE(row.idText()->text(), QStringLiteral("1"));
        QCOMPARE(row.idText()->pos(), QPoint(40, 20));
        QCOMPARE(row.idText()->palette().color(QPalette::WindowText), QColor(0x66, 0x66, 0x66));
        QCOMPARE(row.background(), QColor(255, 255, 255));
        // The hover events are made by hand and delivered synchronously, so the result does not
        // depend on the real cursor and can be read at once.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&row, &enter);
        QCOMPARE(row.background(), QColor(229, 243, 251));
        row.setIsSelected(true);
        QCOMPARE(row.background(), QColor(203, 233, 246));  // selected wins over hover
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&row, &leave);
        // Leaving ends the hover but not the selection, so the colour stays.
        QCOMPARE(row.background(), QColor(203, 233, 246));
    }

    void embeddedChampionTable() {
        QFile file(":/Tolvane/data/hero_list.json");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The view points into bytes without copying, so the array has to outlive the call.
        const auto table = LoadHeroList(std::string_view(bytes.constData(), bytes.size()));
        QVERIFY(table.has_value());
        const std::vector<HeroInfo> heroes = BuildHeroInfos(*table);
        Host host(QList<HeroInfo>(heroes.begin(), heroes.end()));
        QCOMPARE(host.picker->Items().size(), qsizetype(heroes.size()));
        host.type("1");
        QList<HeroInfo> expected;
        // The expected list comes from a separate search over the same three fields, in table
        // order. It reads the optionals directly and so relies on BuildHeroInfos having set all
        // three.
        for (const HeroInfo& h : heroes)
            if (h.ID->find('1') != std::string::npos ||
                h.keywords->find('1') != std::string::npos ||
                h.name->find('1') != std::string::npos)
                expected << h;
        // Keeps the comparison below from passing on an empty or one-row result.
        QVERIFY(expected.size() > 1);
        QCOMPARE(Ids(host.picker->Items()), Ids(expected));
    }

    void listArrivingLateIsShown() {
        // Starts with no heroes and fills the list once the popup is showing, so setItemsClone
        // must also refresh a picker already in use.
        Host host({});
        QCOMPARE(host.picker->Items().size(), 0);
        host.picker->setItemsClone(Table());
        QCOMPARE(host.picker->Items().size(), 6);
    }
};

QTEST_MAIN(PickerTests)
#include "picker_tests.moc"
