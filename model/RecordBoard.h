// What the record query needs of the record board, its player cards and the
// player pop-up, without depending on the views: the board (ViewInfo)
// implements RecordBoard; each card's values live in a PlayerCard that the
// card widget shows and follows.
#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "link/ops/LCUAPI_Teams.h"

// One card's values. The model sets them; the card widget follows every
// change. Lives as long as its card widget (its parent).
class PlayerCard : public QObject {
    Q_OBJECT
    Q_PROPERTY(float KDA READ KDA WRITE setKDA NOTIFY KDAChanged)
    Q_PROPERTY(float WP READ WP WRITE setWP NOTIFY WPChanged)
    Q_PROPERTY(int x READ x WRITE setX NOTIFY xChanged)

  public:
    explicit PlayerCard(QObject* parent = nullptr) : QObject(parent) {}

    float KDA() const { return kda_; }
    void setKDA(float v) {
        if (v == kda_) return;
        kda_ = v;
        emit KDAChanged();
    }
    float WP() const { return wp_; }
    void setWP(float v) {
        if (v == wp_) return;
        wp_ = v;
        emit WPChanged();
    }
    // Grid column 0-4 and row 0-1.
    int x() const { return x_; }
    void setX(int v) {
        if (v == x_) return;
        x_ = v;
        emit xChanged();
    }
    int y = 0;

    // The player shown; none for a placeholder. Shared with the pop-up,
    // which reads the score the model writes into it.
    std::shared_ptr<PlayerInfoobject> player;
    QString name;
    QString SOLO, FLEX;
    QImage head;  // null: the default picture
    bool blurred = false;
    // A press on the picture; none: presses are ignored.
    std::function<void()> action;

  signals:
    void KDAChanged();
    void WPChanged();
    void xChanged();

  private:
    float kda_ = 0;
    float wp_ = 0;
    int x_ = 0;
};

// What the player pop-up is opened with.
struct RecordPopupRequest {
    std::shared_ptr<PlayerInfoobject> player;
    int IndexMode = 0;
    bool IsSendHorse = false;
    // The mode tab chosen (its position in GameModes).
    std::function<void(int)> SelectD;
    // Types a text into the game's chat.
    std::function<void(const QString&)> action;
};

class RecordBoard {
  public:
    virtual ~RecordBoard() = default;

    // The board as an object: the query's UI work is queued to it.
    virtual QObject* BoardObject() = 0;

    // A new card, not on the board yet.
    virtual PlayerCard* CreateCard(int x, int y, std::shared_ptr<PlayerInfoobject> player,
                                   const QString& name, float KDA, const QString& SOLO,
                                   const QString& FLEX, const QImage& head, bool blurred,
                                   std::function<void()> action) = 0;
    // Shows a card made by CreateCard.
    virtual void AddCard(PlayerCard* card) = 0;
    // The cards on the board, in the order they were added.
    virtual QList<PlayerCard*> Cards() const = 0;
    // Starts the card's dissolve; the card leaves the board when it ends.
    virtual void CloseCard(PlayerCard* card) = 0;

    // Records card as a member of the premade group gameId (table 1 when
    // isthis, else table 2); color counts when the group is new.
    virtual void DrawLine(bool isthis, qint64 gameId, PlayerCard* card, const QColor& color) = 0;
    // Forgets every group and redraws.
    virtual void ClearLine() = 0;

    // Opens the player's pop-up over the window; the pop-up as an object.
    virtual QObject* OpenPopup(const RecordPopupRequest& request) = 0;
    // Hides (does not destroy) a pop-up that OpenPopup made.
    virtual void CollapsePopup(QObject* popup) = 0;

    // The board named "ViewInfo" in root's tree; null when there is none.
    static RecordBoard* Find(QObject* root);
};
