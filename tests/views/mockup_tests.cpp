// The two mock-up panels build their fixed layouts.
#include <QLabel>
#include <QtTest>

#include "mockups/OPGG.h"
#include "mockups/test.h"
#include "styled/PictureBox.h"

// Each test builds one panel on the stack and checks it from outside through its widget tree, by
// the texts of its labels and the number of its picture boxes.
class MockupTests : public QObject {
    Q_OBJECT

    static QStringList Texts(const QWidget& w) {
        QStringList texts;
        // findChildren walks the whole subtree, so nested labels are included, and repeated texts
        // are kept because the tests count them.
        for (const QLabel* l : w.findChildren<QLabel*>()) texts << l->text();
        return texts;
    }

  private slots:
    void spellsSkillsAndItemsPanel() {
        OPGG panel;
        panel.resize(600, 500);
        panel.show();
        const QStringList texts = Texts(panel);
        for (const char* t : {"召唤师技能", "加点", "出装", "1", "2"})
            QVERIFY2(texts.contains(QString::fromUtf8(t)), t);
        QCOMPARE(texts.count(QStringLiteral("胜率:50%")), 2);
        QCOMPARE(panel.findChildren<Styles::PictureBox*>().size(), 4);
    }

    void itemBoard() {
        test board;
        // Read before any resize or show, so the size must be set by the constructor.
        QCOMPARE(board.size(), QSize(573, 477));
        const QStringList texts = Texts(board);
        for (const char* t :
             {"出门装推荐", "神话装推荐", "鞋子推荐", "其余装备", "80.61%", "77.62%"})
            QVERIFY2(texts.contains(QString::fromUtf8(t)), t);
        QCOMPARE(texts.count(QStringLiteral("登场率")), 4);
        // 3+1+2, 3+3+3, 1+1+1, 1+1+1 item icons.
        QCOMPARE(board.findChildren<Styles::PictureBox*>().size(), 21);
        // Needs no board: the item id 3020 becomes the file name 3020.png.
        QVERIFY(
            test::ItemIconFill(3020).contains(QStringLiteral("/images/lol/act/img/item/3020.png")));
    }
};

QTEST_MAIN(MockupTests)
#include "mockup_tests.moc"
