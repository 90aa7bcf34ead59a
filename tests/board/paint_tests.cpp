// The board's own paint step: premade-group markers and lines, read back
// from the rendered board's pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "HeroCard.h"
#include "ViewInfo.h"

namespace {

const QColor kRed(255, 0, 0), kBlue(0, 0, 255), kGreen(0, 160, 0);

class Paint : public testing::Test {
  protected:
    void SetUp() override {
        board_.resize(900, 540);
        board_.show();
        QTest::qWaitForWindowExposed(&board_);
    }
    PlayerCard* Card(int x, int y) {
        PlayerCard* c = board_.CreateCard(x, y, nullptr, QStringLiteral("p%1%2").arg(x).arg(y), 1,
                                          {}, {}, QImage(), false, {});
        board_.AddCard(c);
        return c;
    }
    QImage Shot() {
        QTest::qWait(20);
        return board_.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // How close the pixel is to the colour: 0 is the colour itself.
    static int Distance(QRgb a, const QColor& b) {
        return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) +
               std::abs(qBlue(a) - b.blue());
    }
    // The marker of card c at offset: its centre pixel.
    QPoint Marker(PlayerCard* c, int offset) {
        const QRect r = board_.CardRect(c->x(), c->y);
        return QPoint(int(r.left() + r.width() * 0.5), r.top() - offset + 2);
    }
    bool Near(const QImage& img, QPoint at, const QColor& c, int tolerance = 60) {
        for (int dy = -1; dy <= 1; ++dy)
            if (Distance(img.pixel(at + QPoint(0, dy)), c) <= tolerance) return true;
        return false;
    }
    // A pixel tinted by c (half-covered by an anti-aliased 1 px line) in
    // the column at x between the rows y0 and y1.
    bool TintedColumn(const QImage& img, int x, int y0, int y1, const QColor& c) {
        const QRgb back = img.pixel(x, 1);
        for (int y = y0; y <= y1; ++y)
            if (Distance(img.pixel(x, y), c) < Distance(back, c) - 100) return true;
        return false;
    }
    ViewInfo board_;
};

TEST_F(Paint, NothingWhileSwitchedOffTwoGroupsOnTheLadderWhenOn) {
    PlayerCard* a = Card(0, 1);
    PlayerCard* b = Card(1, 1);
    PlayerCard* c = Card(3, 1);
    PlayerCard* d = Card(4, 1);
    board_.DrawLine(true, 7, a, kRed);
    board_.DrawLine(true, 8, c, kBlue);
    board_.DrawLine(true, 7, b, kGreen);  // a known group keeps its first colour
    board_.DrawLine(true, 8, d, kGreen);
    const QImage off = Shot();
    for (PlayerCard* card : {a, b, c, d})
        for (int offset : {12, 17}) {
            EXPECT_FALSE(Near(off, Marker(card, offset), kRed));
            EXPECT_FALSE(Near(off, Marker(card, offset), kBlue));
        }
    board_.setIsDrawSOLO(true);
    const QImage on = Shot();
    EXPECT_TRUE(Near(on, Marker(a, 12), kRed));
    EXPECT_TRUE(Near(on, Marker(b, 12), kRed));
    EXPECT_TRUE(Near(on, Marker(c, 17), kBlue));
    EXPECT_TRUE(Near(on, Marker(d, 17), kBlue));
    EXPECT_FALSE(Near(on, Marker(a, 17), kRed));
    EXPECT_FALSE(Near(on, Marker(c, 12), kBlue));
    // Markers are 3 px wide and 5 px tall: 12 px down to 7 px above the card.
    const QPoint top = Marker(a, 12) - QPoint(0, 2);
    EXPECT_TRUE(Near(on, top + QPoint(1, 1), kRed, 40));
    EXPECT_FALSE(Near(on, top + QPoint(3, 2), kRed, 200));
    EXPECT_FALSE(Near(on, top + QPoint(0, 7), kRed, 200));

    board_.ClearLine();
    const QImage cleared = Shot();
    EXPECT_FALSE(Near(cleared, Marker(a, 12), kRed));
    EXPECT_FALSE(Near(cleared, Marker(c, 17), kBlue));
}

TEST_F(Paint, ThreeCardsThreeMarkersTwoLinesAndSingleGroupsSkipped) {
    PlayerCard* lone = Card(0, 0);
    PlayerCard* a = Card(1, 0);
    PlayerCard* b = Card(2, 0);
    PlayerCard* c = Card(4, 0);
    board_.DrawLine(true, 1, lone, kGreen);  // one card: drawn nowhere, no step
    board_.DrawLine(true, 2, a, kRed);
    board_.DrawLine(true, 2, b, kRed);
    board_.DrawLine(true, 2, c, kRed);
    // The second table starts its own ladder at 12 px.
    PlayerCard* e = Card(0, 1);
    PlayerCard* f = Card(1, 1);
    board_.DrawLine(false, 2, e, kBlue);
    board_.DrawLine(false, 2, f, kBlue);
    board_.setIsDrawSOLO(true);
    const QImage on = Shot();
    for (PlayerCard* card : {a, b, c}) EXPECT_TRUE(Near(on, Marker(card, 12), kRed));
    EXPECT_FALSE(Near(on, Marker(lone, 12), kGreen));
    EXPECT_TRUE(Near(on, Marker(e, 12), kBlue));
    EXPECT_TRUE(Near(on, Marker(f, 12), kBlue));
    // The width-1 line joins the markers' tops in card order: a to b, b to c.
    const int y = Marker(a, 12).y() - 2;
    EXPECT_TRUE(TintedColumn(on, (Marker(a, 12).x() + Marker(b, 12).x()) / 2, y - 1, y + 1, kRed));
    EXPECT_TRUE(TintedColumn(on, (Marker(b, 12).x() + Marker(c, 12).x()) / 2, y - 1, y + 1, kRed));
    // Nothing from the lone card to a.
    EXPECT_FALSE(
        TintedColumn(on, (Marker(lone, 12).x() + Marker(a, 12).x()) / 2, y - 1, y + 1, kRed));
}

TEST_F(Paint, HoveredCardGrowsByAFifteenthAndShrinksBack) {
    PlayerCard* a = Card(2, 0);
    auto* widget = qobject_cast<HeroCard*>(a->parent());
    ASSERT_TRUE(widget);
    const QSize before = widget->size();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(widget, &enter);
    const QSize box = board_.CardRect(2, 0).size();
    EXPECT_NEAR(widget->width() - 2 * HeroCard::ShadowRoom, box.width() * 1.15, 1.5);
    EXPECT_NEAR(widget->height() - 2 * HeroCard::ShadowRoom, box.height() * 1.15, 1.5);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
    EXPECT_EQ(widget->size(), before);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
