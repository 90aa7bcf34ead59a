// How the main window looks where users found faults, checked in screenshots
// of the X server (the test command runs under Xvfb): the caption buttons on
// hover and press, the picker's grey hint and ids, the status line kept
// inside its margin, the switches of a column lined up, the mock-up rates
// apart.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include "Isolation.h"
#include "ListBoxItem1.h"
#include "MainModel.h"
#include "OneShotTimer.h"
#include "TestPeers.h"
#include "Window1.h"
#include "mockups/test.h"
#include "styled/ElTextBox.h"
#include "styled/MessageBox.h"
#include "styled/Styles.h"
#include "support/QtWait.h"
#include "support/TestViewServices.h"

namespace {

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
    return testsupport::WaitUntil(done, timeoutMs, 50);
}

int Distance(QRgb a, const QColor& b) {
    return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) +
           std::abs(qBlue(a) - b.blue());
}

// What the X server shows of a widget.
QImage Screen(QWidget* w) {
    QTest::qWait(150);
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    return w->screen()
        ->grabWindow(0, at.x(), at.y(), w->width(), w->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The darkest pixel of the image: the ink of a text on a light ground.
QRgb Darkest(const QImage& img) {
    QRgb dark = qRgb(255, 255, 255);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < qGray(dark)) dark = img.pixel(x, y);
    return dark;
}

// Pixels of a light glyph on the button's box (its corner): a thin white
// stroke is anti-aliased to grey.
int CountLight(const QImage& img) {
    const int box = qGray(img.pixel(2, 2));
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += qGray(img.pixel(x, y)) > box + 70;
    return n;
}

int CountNear(const QImage& img, const QColor& c, int tolerance) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += Distance(img.pixel(x, y), c) <= tolerance;
    return n;
}

class QuietWindow : public Window1 {
  protected:
    void OnInitialized() override { MainModel::setWindowThis(this); }
};

class Look : public testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X server (the test command runs under xvfb-run)";
        previous_ = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(dir_.str()));
        testsupport::UseTestViewServices();
        model_ = new MainModel();
        window_ = new QuietWindow();
        window_->setDataContext(model_);
        window_->move(20, 20);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
        QTest::qWait(200);
    }
    void TearDown() override {
        delete window_;
        QDir::setCurrent(previous_);
    }

    testpeers::TempDir dir_{"look"};
    QString previous_;
    MainModel* model_ = nullptr;
    QuietWindow* window_ = nullptr;
};

TEST_F(Look, CaptionButtonsKeepTheirWhiteGlyphOnHoverAndPress) {
    auto* minimize = window_->findChild<QAbstractButton*>(QStringLiteral("minimizeButton"));
    auto* close = window_->findChild<QAbstractButton*>(QStringLiteral("closeButton"));
    ASSERT_TRUE(minimize && close);
    const QColor caption(36, 38, 41);
    const QImage rest = Screen(minimize);
    EXPECT_LE(Distance(rest.pixel(2, 2), caption), 12);
    EXPECT_GE(CountLight(rest), 4) << "no white glyph at rest";

    QTest::mouseMove(minimize, minimize->rect().center());
    ASSERT_TRUE(WaitFor([&] { return minimize->underMouse(); }, 3000));
    const QImage hover = Screen(minimize);
    EXPECT_LE(Distance(hover.pixel(2, 2), QColor(62, 65, 70)), 12)
        << QColor(hover.pixel(2, 2)).name().toStdString();
    EXPECT_GE(CountLight(hover), 4) << "the glyph is lost on hover";

    QTest::mousePress(minimize, Qt::LeftButton, {}, minimize->rect().center());
    const QImage pressed = Screen(minimize);
    EXPECT_LE(Distance(pressed.pixel(2, 2), QColor(48, 50, 54)), 12)
        << QColor(pressed.pixel(2, 2)).name().toStdString();
    EXPECT_GE(CountLight(pressed), 4) << "the glyph is lost when pressed";
    // Released elsewhere: no click, the window stays.
    QTest::mouseRelease(minimize, Qt::LeftButton, {}, QPoint(-200, 300));

    QTest::mouseMove(close, close->rect().center());
    ASSERT_TRUE(WaitFor([&] { return close->underMouse(); }, 3000));
    const QImage red = Screen(close);
    EXPECT_LE(Distance(red.pixel(2, 2), QColor(232, 17, 35)), 12)
        << QColor(red.pixel(2, 2)).name().toStdString();
    EXPECT_GE(CountLight(red), 4) << "the close glyph is lost on hover";
    QTest::mouseMove(window_, QPoint(450, 400));
}

TEST_F(Look, PickerHintAndIdsAreGrey) {
    ASSERT_TRUE(WaitFor([&] { return !model_->ItemsClone().isEmpty(); }));
    window_->OpenSelectPicker(window_->findChild<QWidget*>(QStringLiteral("avatar")));
    ASSERT_TRUE(window_->popup);
    QTest::qWaitForWindowExposed(window_->popup);
    auto* hint = window_->popup->findChild<CPF_ElementUI::PlaceholderText*>();
    ASSERT_TRUE(hint && hint->isVisible());
    const QRgb ink = Darkest(Screen(hint));
    EXPECT_LE(Distance(ink, QColor(192, 196, 204)), 45) << QColor(ink).name().toStdString();

    ListBoxItem1* row = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (auto* r : window_->popup->findChildren<ListBoxItem1*>())
            if (r->isVisible()) row = r;
        return row != nullptr;
    }));
    // The id is the lower text line, from 20 px down.
    // Drawn as the pop-up draws it (a pop-up of its own on the server).
    const QImage shot = row->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage id = shot.copy(40, 24, std::min(60, shot.width() - 40), 14);
    const QRgb digits = Darkest(id);
    EXPECT_LE(Distance(digits, QColor(0x66, 0x66, 0x66)), 45)
        << QColor(digits).name().toStdString();
    window_->popup->close();
}

TEST_F(Look, LongStatusStaysInsideTheRightMarginWithTheWholeTextAsTooltip) {
    const QString text =
        QStringLiteral("状态: 未知状态[TerminatedInError] ") + QString(40, QChar(u'长'));
    model_->setGameStateStr(text);
    QLabel* status = window_->statusLabel();
    ASSERT_TRUE(WaitFor([&] { return status->text() == text; }));
    EXPECT_EQ(status->toolTip(), text);
    QWidget* strip = window_->findChild<QWidget*>(QStringLiteral("controlStrip"));
    ASSERT_TRUE(strip);
    const QImage shot = Screen(strip);
    const QRect label = status->geometry();
    // The 50 px right margin holds no ink of the status line.
    const QImage margin = shot.copy(strip->width() - 50, label.top(), 50, label.height());
    EXPECT_GT(qGray(Darkest(margin)), 200);
    // The line is drawn up to near the margin and ends in an ellipsis.
    const QImage tail = shot.copy(strip->width() - 50 - 40, label.top(), 40, label.height());
    EXPECT_LT(qGray(Darkest(tail)), 140);
    const QString shown =
        status->fontMetrics().elidedText(text, Qt::ElideRight, status->contentsRect().width());
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
}

TEST_F(Look, SwitchesOfAColumnLineUp) {
    // Where each switch's track begins on screen, by its off colour.
    QWidget* strip = window_->findChild<QWidget*>(QStringLiteral("controlStrip"));
    const QImage shot = Screen(strip);
    std::map<int, std::vector<int>> columns;  // row panel x -> track starts
    for (QAbstractButton* sw : strip->findChildren<QAbstractButton*>()) {
        if (!sw->objectName().startsWith(QStringLiteral("switch_")) &&
            sw->objectName() != QStringLiteral("IsDrawSOLO") &&
            sw->objectName() != QStringLiteral("IsDrawBackground") &&
            sw->objectName() != QStringLiteral("IsSendHorse"))
            continue;
        const QPoint centre = sw->mapTo(strip, sw->rect().center());
        const int panelX = sw->parentWidget()->geometry().x();
        // From the end of the label's text on: its grey edges are no track.
        QLabel* label = sw->parentWidget()->findChild<QLabel*>();
        ASSERT_TRUE(label);
        const int from = label->mapTo(strip, QPoint(0, 0)).x() +
                         label->fontMetrics().horizontalAdvance(label->text().trimmed()) + 2;
        int start = -1;
        for (int x = from; x < shot.width() && start < 0; ++x)
            if (Distance(shot.pixel(x, centre.y()), QColor(0xdd, 0xdd, 0xdd)) <= 20 ||
                Distance(shot.pixel(x, centre.y()), QColor(0x00, 0x8C, 0xBA)) <= 20)
                start = x;
        ASSERT_GE(start, 0) << sw->objectName().toStdString();
        columns[panelX].push_back(start);
    }
    ASSERT_EQ(columns.size(), 2u);
    for (const auto& [x, starts] : columns) {
        ASSERT_GE(starts.size(), 2u);
        for (int s : starts) EXPECT_NEAR(s, starts.front(), 1) << "column at " << x;
    }
}

TEST_F(Look, MockupRatesStandApart) {
    test board;
    board.move(40, 40);
    board.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&board));
    const QImage shot = Screen(&board);
    // First section, first row: "80.61%" in its cell up to 201.5, then "53.18%".
    const int rowTop = 62 + 13, left = 21;
    const QColor pick(29, 186, 169);
    int lastPick = -1, firstWin = 10000;
    for (int y = rowTop; y < rowTop + 20; ++y)
        for (int x = left + 160; x < left + 237; ++x) {
            if (Distance(shot.pixel(x, y), pick) <= 90) lastPick = std::max(lastPick, x);
            if (Distance(shot.pixel(x, y), QColor(156, 130, 80)) <= 90)
                firstWin = std::min(firstWin, x);
        }
    ASSERT_GE(lastPick, 0);
    ASSERT_LT(firstWin, 10000);
    EXPECT_GE(firstWin - lastPick, 3) << "the rates run together";
}

}  // namespace

int main(int argc, char** argv) {
    testpeers::EnterOwnNamespaces(argc, argv);
    if (!std::getenv("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
