// The switch: knob places, track colours and the Checked/Unchecked events.
#include <QSignalSpy>
#include <QtTest>

#include "styled/ElSwitch.h"

using CPF_ElementUI::ElSwitch;

class SwitchTests : public QObject {
    Q_OBJECT

    static void WaitForRest(ElSwitch& sw, int knobX, const QColor& fill) {
        QTRY_COMPARE_WITH_TIMEOUT(sw.knob()->x(), knobX, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(sw.Background(), fill, 5000);
    }

  private slots:
    void builtOffSlidesRightWhenSwitchedOn() {
        ElSwitch sw;
        sw.setOffFill(QColor("#ddd"));
        sw.setOnFill(QColor("#008CBA"));
        sw.show();
        QVERIFY(sw.IsInitialized());
        QCOMPARE(sw.size(), QSize(50, 24));
        QCOMPARE(sw.knob()->geometry(), QRect(2, 2, 20, 20));
        QCOMPARE(sw.Background(), QColor("#ddd"));

        QSignalSpy on(&sw, &ElSwitch::Checked), off(&sw, &ElSwitch::Unchecked);
        QTest::mouseClick(&sw, Qt::LeftButton);
        QVERIFY(sw.isChecked());
        QCOMPARE(on.count(), 1);
        QCOMPARE(off.count(), 0);
        // The slide has only started.
        QVERIFY(sw.knob()->x() < 28);
        WaitForRest(sw, 28, QColor("#008CBA"));
    }

    void builtOnShowsKnobRightAndSlidesLeftWithoutJump() {
        ElSwitch sw;
        QSignalSpy on(&sw, &ElSwitch::Checked);
        sw.setChecked(true);  // before the tree exists: only the event
        QCOMPARE(on.count(), 1);
        QVERIFY(!sw.IsInitialized());
        sw.show();
        QCOMPARE(sw.knob()->x(), 28);
        QCOMPARE(sw.knob()->marginRight(), std::optional<qreal>(2));
        QCOMPARE(sw.Background(), sw.OnFill());

        QSignalSpy off(&sw, &ElSwitch::Unchecked);
        sw.setChecked(false);
        QCOMPARE(off.count(), 1);
        QVERIFY(sw.knob()->anchoredLeft());
        QVERIFY(sw.knob()->x() > 20);  // starts where it was
        WaitForRest(sw, 2, sw.OffFill());
    }

    void everyChangeRaisesItsEventAndTheLastStateWins_data() {
        QTest::addColumn<QList<bool>>("states");
        QTest::addColumn<int>("checkedEvents");
        QTest::addColumn<int>("uncheckedEvents");
        QTest::newRow("on") << QList<bool>{true} << 1 << 0;
        QTest::newRow("on off") << QList<bool>{true, false} << 1 << 1;
        QTest::newRow("on off on") << QList<bool>{true, false, true} << 2 << 1;
        QTest::newRow("repeated value") << QList<bool>{true, true, false, false} << 1 << 1;
        QTest::newRow("off only") << QList<bool>{false} << 0 << 0;
    }
    void everyChangeRaisesItsEventAndTheLastStateWins() {
        QFETCH(QList<bool>, states);
        QFETCH(int, checkedEvents);
        QFETCH(int, uncheckedEvents);
        ElSwitch sw;
        sw.show();
        QSignalSpy on(&sw, &ElSwitch::Checked), off(&sw, &ElSwitch::Unchecked);
        for (bool state : states) {
            sw.setChecked(state);
            QTest::qWait(30);  // changes land while a slide is running
        }
        QCOMPARE(on.count(), checkedEvents);
        QCOMPARE(off.count(), uncheckedEvents);
        const bool last = states.last();
        WaitForRest(sw, last ? 28 : 2, last ? sw.OnFill() : sw.OffFill());
    }

    void fillsSetBeforeShowingAreTheFirstColours() {
        ElSwitch off, on;
        for (ElSwitch* sw : {&off, &on}) {
            sw->setOffFill(QColor(1, 2, 3));
            sw->setOnFill(QColor(4, 5, 6));
        }
        on.setChecked(true);
        off.show();
        on.show();
        QCOMPARE(off.Background(), QColor(1, 2, 3));
        QCOMPARE(on.Background(), QColor(4, 5, 6));
        // A later change of the fill of the current state shows at once.
        off.setOffFill(QColor(7, 8, 9));
        QCOMPARE(off.Background(), QColor(7, 8, 9));
    }

    void styleSheetCanSetTheFills() {
        QWidget host;
        host.setStyleSheet(QStringLiteral(
            "CPF_ElementUI--ElSwitch { qproperty-OffFill: #ddd; qproperty-OnFill: #008CBA; }"));
        auto* sw = new ElSwitch(&host);
        host.show();
        QCOMPARE(sw->OffFill(), QColor("#ddd"));
        QCOMPARE(sw->Background(), QColor("#ddd"));
    }
};

QTEST_MAIN(SwitchTests)
#include "switch_tests.moc"
