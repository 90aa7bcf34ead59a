// The record board: a 2 x 5 grid of player cards, one team per row, and the
// premade-group lines drawn above the cards of each group while IsDrawSOLO
// is on. The model fills it through the RecordBoard interface.
#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "RecordBoard.h"

class HeroCard;

class ViewInfo : public QWidget, public RecordBoard {
    Q_OBJECT
    Q_PROPERTY(bool IsDrawSOLO READ IsDrawSOLO WRITE setIsDrawSOLO NOTIFY IsDrawSOLOChanged)
    Q_PROPERTY(QObject* Items READ Items NOTIFY ItemsChanged)

  public:
    explicit ViewInfo(QWidget* parent = nullptr);

    bool IsDrawSOLO() const { return isDrawSOLO_; }
    void setIsDrawSOLO(bool on);
    // The card container (the board itself).
    QObject* Items() { return this; }

    // ---- RecordBoard ----
    QObject* BoardObject() override { return this; }
    PlayerCard* CreateCard(int x, int y, std::shared_ptr<PlayerInfoobject> player,
                           const QString& name, float KDA, const QString& SOLO, const QString& FLEX,
                           const QImage& head, bool blurred, std::function<void()> action) override;
    void AddCard(PlayerCard* card) override;
    QList<PlayerCard*> Cards() const override;
    void CloseCard(PlayerCard* card) override;
    void DrawLine(bool isthis, qint64 gameId, PlayerCard* card, const QColor& color) override;
    void ClearLine() override;
    QObject* OpenPopup(const RecordPopupRequest& request) override;
    void CollapsePopup(QObject* popup) override;

    // The card widgets on the board (dissolving ones included), in order.
    QList<HeroCard*> CardWidgets() const;
    // The cell rectangle a card takes, unscaled.
    QRect CardRect(int x, int y) const;

  signals:
    void IsDrawSOLOChanged();
    void ItemsChanged();

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    struct Member {
        QPointer<HeroCard> card;
        QRect last;  // a removed card is measured where it was
    };
    struct Group {
        qint64 id;
        QColor color;
        std::vector<Member> members;
    };
    void layoutCard(HeroCard* card);
    void layoutCards();
    HeroCard* widgetOf(PlayerCard* card) const;

    bool isDrawSOLO_ = false;
    QList<QPointer<HeroCard>> cards_;
    QList<QPointer<HeroCard>> closing_;
    std::vector<Group> tables_[2];
    QPointer<QWidget> popup_;
};
