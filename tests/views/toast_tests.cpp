// Toasts: placement, slide-in, stay and removal, stacking order.
#include <QEnterEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include "styled/MessageBox.h"

using CPF_ElementUI::MessageBox;
using CPF_ElementUI::ToastBubble;

class ToastTests : public QObject {
    Q_OBJECT

    QWidget* window_ = nullptr;

    static ToastBubble* Newest() { return MessageBox::Host()->bubbles().value(0); }

  private slots:
    void initTestCase() {
        window_ = new QWidget;
        window_->resize(900, 700);
        window_->show();
    }
    void cleanupTestCase() { delete window_; }

    void noWindowNoHost() {
        MessageBox::Show(nullptr, QStringLiteral("x"));
        QVERIFY(MessageBox::Host() == nullptr);
    }

    void firstToastSlidesInStaysAndLeaves() {
        MessageBox::Show(window_, QStringLiteral("开始查询！！！"));
        MessageBox* host = MessageBox::Host();
        QVERIFY(host);
        QCOMPARE(host->parentWidget(), window_);
        QCOMPARE(host->pos(), QPoint(0, 50));
        QCOMPARE(host->height(), 350);

        QPointer<ToastBubble> bubble = Newest();
        QCOMPARE(bubble->Tag(), QVariant(true));  // not laid out yet
        QSignalSpy layouts(bubble.data(), &ToastBubble::LayoutUpdated);
        QSignalSpy slid(bubble.data(), &ToastBubble::SlideInFinished);
        QVERIFY(layouts.wait(2000));
        // First layout: just outside the left edge, sliding in.
        QCOMPARE(bubble->Tag(), QVariant(false));
        QVERIFY(bubble->MarginLeft() < 0);
        QVERIFY(bubble->MarginLeft() >= -bubble->width());
        QVERIFY(bubble->x() + bubble->width() <= 5);

        QVERIFY(slid.wait(3000));
        QCOMPARE(bubble->MarginLeft(), 5.0);
        QCOMPARE(bubble->x(), 5);
        QVERIFY(bubble);  // stays after the slide-in
        QVERIFY(host->bubbles().contains(bubble.data()));
        QTRY_VERIFY_WITH_TIMEOUT(!bubble, 6000);
        QVERIFY(host->bubbles().isEmpty());
    }

    void newestOnTopOldestLeavesFirst() {
        QStringList removed;
        QList<QPointer<ToastBubble>> bubbles;
        for (const char* text : {"一", "二", "三"}) {
            MessageBox::Show(window_, QString::fromUtf8(text));
            ToastBubble* b = Newest();
            bubbles << b;
            connect(b, &QObject::destroyed, this,
                    [&removed, t = QString::fromUtf8(text)] { removed << t; });
            QTest::qWait(50);
        }
        QList<ToastBubble*> stack = MessageBox::Host()->bubbles();
        QCOMPARE(stack.size(), 3);
        QCOMPARE(stack[0]->text(), QStringLiteral("三"));
        QCOMPARE(stack[2]->text(), QStringLiteral("一"));
        QVERIFY(stack[0]->y() < stack[1]->y());
        QVERIFY(stack[1]->y() < stack[2]->y());
        QTRY_COMPARE_WITH_TIMEOUT(removed.size(), 3, 8000);
        QCOMPARE(removed, (QStringList{"一", "二", "三"}));
    }

    void emptyTextStillGetsABubble() {
        MessageBox::Show(window_, QString());
        QPointer<ToastBubble> bubble = Newest();
        QVERIFY(bubble);
        QSignalSpy slid(bubble.data(), &ToastBubble::SlideInFinished);
        QVERIFY(slid.wait(3000));
        QVERIFY(bubble->width() >= 44);  // margins and border
        QTRY_VERIFY_WITH_TIMEOUT(!bubble, 6000);
    }

    void hoverEnlargesAndDeepensShadowButDoesNotDelay() {
        MessageBox::Show(window_, QStringLiteral("查询完毕！！！"));
        QPointer<ToastBubble> bubble = Newest();
        QSignalSpy slid(bubble.data(), &ToastBubble::SlideInFinished);
        QVERIFY(slid.wait(3000));
        const QRect before = bubble->geometry();
        QCOMPARE(bubble->shadowBlur(), 3.0);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(bubble.data(), &enter);
        QCOMPARE(bubble->shadowBlur(), 10.0);
        const QRect after = bubble->geometry();
        QVERIFY(qAbs(after.width() - before.width() * 1.06) <= 1.0);
        QVERIFY(qAbs(after.center().x() - before.center().x()) <= 1);
        QVERIFY(qAbs(after.center().y() - before.center().y()) <= 1);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(bubble.data(), &leave);
        QCOMPARE(bubble->shadowBlur(), 3.0);
        QCOMPARE(bubble->geometry(), before);
        QApplication::sendEvent(bubble.data(), &enter);
        QTRY_VERIFY_WITH_TIMEOUT(!bubble, 6000);
    }

    void laterWindowStillUsesTheFirstHost() {
        QWidget other;
        other.resize(300, 300);
        other.show();
        MessageBox::Show(&other, QStringLiteral("游戏状态:请不要重复获取"));
        QCOMPARE(MessageBox::Host()->parentWidget(), window_);
        QPointer<ToastBubble> bubble = Newest();
        QTRY_VERIFY_WITH_TIMEOUT(!bubble, 8000);
    }

    void hostGoneWithItsWindowIsMadeAnew() {
        delete window_;
        window_ = nullptr;
        QVERIFY(MessageBox::Host() == nullptr);
        QWidget next;
        next.resize(400, 400);
        next.show();
        MessageBox::Show(&next, QStringLiteral("x"));
        QCOMPARE(MessageBox::Host()->parentWidget(), &next);
    }
};

QTEST_MAIN(ToastTests)
#include "toast_tests.moc"
