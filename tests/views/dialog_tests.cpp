// The help dialogs: opening over the window, closing by either button.
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>

#include "styled/ElButton.h"
#include "styled/HelpTexts.h"
#include "styled/Styles.h"
#include "styled/dialog1.h"
#include "styled/dialog2.h"

using namespace CPF_ElementUI;

// Most tests here open a dialog by constructing it on a fresh 900x700 window, let its animations
// run in the event loop, and then measure it, click it or close it. The window is the parent of
// both the panel and its mask, so init() and cleanup() bound the life of everything a test opens.
// Opening and closing take time, so final values are polled for, and the starting values have to
// be read before the first wait.
class DialogTests : public QObject {
    Q_OBJECT

    QWidget* window_ = nullptr;

    // The panel's slide and the mask's fade are polled one after the other, since the end of one
    // does not show that the other has finished. The template keeps the caller's own dialog type.
    template <class D>
    static void WaitOpen(D* dialog) {
        QTRY_COMPARE_WITH_TIMEOUT(dialog->MarginTop(), 100.0, 3000);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->maskLayer()->Background(), QColor(0, 0, 0, 100), 3000);
    }

  private slots:
    // Runs before each test function and each data row, so a dialog left open by one row never
    // meets the next.
    void init() {
        window_ = new QWidget;
        window_->resize(900, 700);
        Styles::ApplyWindowSheets(window_);
        window_->show();
    }
    // Deleting the window also deletes its child widgets, which is how tests that end with an open
    // dialog get rid of it.
    void cleanup() { delete window_; }

    void instructionsOpenOverTheWindow() {
        auto* dialog = new dialog2(window_);
        QCOMPARE(dialog->parentWidget(), window_);
        // No show() is called: the constructor itself must make the dialog visible.
        QVERIFY(dialog->isVisible());
        DialogMask* mask = dialog->maskLayer();
        QCOMPARE(mask->geometry(), window_->rect());
        // The panel starts at the top and the mask clear, then both animate.
        QVERIFY(dialog->MarginTop() < 100);
        // Has to stay ahead of WaitOpen, which runs the event loop until the alpha is exactly 100.
        QVERIFY(mask->Background().alpha() < 100);
        WaitOpen(dialog);
        // Centred across the window, (900 - 360) / 2 = 270, with the final top margin of 100 as y.
        QCOMPARE(dialog->geometry(), QRect(270, 100, 360, 300));
        // Stacking: content below the mask, the panel above it.
        const QObjectList& children = window_->children();
        QVERIFY(children.indexOf(mask) < children.indexOf(dialog));

        QCOMPARE(dialog->tabs()->count(), 3);
        QCOMPARE(dialog->tabs()->tabText(0), QStringLiteral("说明"));
        QCOMPARE(dialog->tabs()->tabText(1), QStringLiteral("操作文档"));
        QCOMPARE(dialog->tabs()->tabText(2), QStringLiteral("微信赞助"));
        QCOMPARE(dialog->tabs()->currentIndex(), 0);
        for (QTextEdit* text : {dialog->explanationBox(), dialog->howToBox()}) {
            QVERIFY(text->isReadOnly());
            QCOMPARE(text->lineWrapMode(), QTextEdit::WidgetWidth);
            QCOMPARE(text->font().pixelSize(), 16);
        }
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("取消"));
        QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("确定"));
        QVERIFY(Styles::StyleClasses(dialog->confirmButton()).contains("primary"));
        // "确定" 28.1 from the right edge, "取消" left of it.
        QCOMPARE(dialog->confirmButton()->geometry().right() + 1, 360 - 28);
        QVERIFY(dialog->cancelButton()->geometry().right() < dialog->confirmButton()->x());
    }

    // Two flags give four rows, each button on each dialog.
    void eitherButtonCloses_data() {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("about");
        QTest::newRow("取消, instructions") << false << false;
        QTest::newRow("确定, instructions") << true << false;
        QTest::newRow("取消, about") << false << true;
        QTest::newRow("确定, about") << true << true;
    }
    void eitherButtonCloses() {
        QFETCH(bool, confirm);
        QFETCH(bool, about);
        DialogBase* dialog = about ? static_cast<DialogBase*>(new dialog1(window_))
                                   : static_cast<DialogBase*>(new dialog2(window_));
        QTRY_COMPARE_WITH_TIMEOUT(dialog->MarginTop(), 100.0, 3000);
        // A QPointer turns null when its object is destroyed, so deletion can be seen without
        // touching the raw pointer, which dangles by then.
        QPointer<DialogBase> panel = dialog;
        QPointer<DialogMask> mask = dialog->maskLayer();
        QSignalSpy closed(dialog, &DialogBase::Closed);
        QTest::mouseClick(confirm ? dialog->confirmButton() : dialog->cancelButton(),
                          Qt::LeftButton);
        QVERIFY(panel && mask);  // leaving, not gone yet
        // wait() counts only signals emitted after it starts, so this passes only if Closed comes
        // later from the event loop and not from within the click.
        QVERIFY(closed.wait(3000));
        // Closed is emitted at the end of the slide out, while the panel still exists; its margin
        // can be read only in this gap before deletion.
        QCOMPARE(panel->MarginTop(), -20.0);
        QTRY_VERIFY_WITH_TIMEOUT(!panel && !mask, 3000);
        QVERIFY(window_->findChildren<DialogMask*>().isEmpty());
        QVERIFY(window_->findChildren<DialogBase*>().isEmpty());
    }

    void closingTwiceRemovesOnce() {
        auto* dialog = new dialog2(window_);
        WaitOpen(dialog);
        QPointer<DialogBase> panel = dialog;
        QSignalSpy closed(dialog, &DialogBase::Closed);
        dialog->Close(false);
        QTest::qWait(50);
        // The second call carries the opposite argument and arrives 50 ms into the first close, so
        // a repeated close must be ignored while the panel is leaving.
        dialog->Close(true);
        QTRY_VERIFY_WITH_TIMEOUT(!panel, 3000);
        QCOMPARE(closed.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(window_->findChildren<DialogMask*>().isEmpty(), 3000);
    }

    void pressesOnMaskOrTextDoNotClose() {
        auto* dialog = new dialog2(window_);
        WaitOpen(dialog);
        QPointer<DialogBase> panel = dialog;
        QSignalSpy drags(dialog->maskLayer(), &DialogMask::MouseDown);
        // The point (20, 600) is clear of the panel, which spans x 270 to 629 and y 100 to 399, so
        // the press lands on bare mask.
        QTest::mousePress(dialog->maskLayer(), Qt::LeftButton, {}, QPoint(20, 600));
        QTest::mouseRelease(dialog->maskLayer(), Qt::LeftButton, {}, QPoint(20, 600));
        QCOMPARE(drags.count(), 1);
        // A QTextEdit receives its mouse events on the viewport, so the click is sent there.
        QTest::mouseClick(dialog->explanationBox()->viewport(), Qt::LeftButton);
        QTest::mouseClick(dialog->contentPanel(), Qt::LeftButton, {}, QPoint(5, 5));
        // Gives a close started by mistake time to move the margin or delete the panel.
        QTest::qWait(300);
        QVERIFY(panel);
        QCOMPARE(dialog->MarginTop(), 100.0);
        QCOMPARE(drags.count(), 1);
    }

    void aboutPanelIsNarrow() {
        auto* dialog = new dialog1(window_);
        WaitOpen(dialog);
        QCOMPARE(dialog->width(), 275);
        QCOMPARE(dialog->height(), 300);
        QCOMPARE(dialog->contentPanel()->geometry(), QRect(0, 0, 274, 250));
        QCOMPARE(dialog->textBox()->font().pixelSize(), 16);
    }

    void helpTextsHaveTheirStructure_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("headings");
        QTest::newRow("about") << HelpTexts::About()
                               << QStringList{"【常用问题解决】", "【其他事】", "【下载地址】",
                                              "密码:", "【群】"};
        QTest::newRow("explanation")
            << HelpTexts::Explanation()
            << QStringList{"【常用问题解决】", "【其他】", "【下载地址】", "密码:", "【群】"};
        QTest::newRow("how-to") << HelpTexts::HowTo()
                                << QStringList{
                                       "基础问题排查:", "进阶问题排查:",       "未知状态",
                                       "8681",          "EventSetinformation", "超级进阶问题:"};
    }
    void helpTextsHaveTheirStructure() {
        QFETCH(QString, text);
        QFETCH(QStringList, headings);
        // Each search starts where the last heading was found, so the headings must occur in the
        // listed order, not merely somewhere in the text.
        qsizetype at = 0;
        for (const QString& heading : headings) {
            const qsizetype next = text.indexOf(heading, at);
            QVERIFY2(next >= 0, qPrintable(heading));
            at = next;
        }
        QVERIFY(text.endsWith(QStringLiteral("\r\n")));
        // The counts agree only when every line feed follows a carriage return.
        QCOMPARE(text.count(QStringLiteral("\n")), text.count(QStringLiteral("\r\n")));
        // Every address is a placeholder of the reserved example domain.
        static const QRegularExpression url(QStringLiteral(R"(https?://([^/\s]+))"));
        // Capture 1 is the host, up to a slash or white space, so subdomains of the example domain
        // pass too.
        auto it = url.globalMatch(text + HelpTexts::SponsorFill());
        while (it.hasNext()) QVERIFY(it.next().captured(1).endsWith(QStringLiteral("example.org")));
    }
};

QTEST_MAIN(DialogTests)
#include "dialog_tests.moc"
