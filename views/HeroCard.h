// One player's card on the record board: picture, name, ranks, KDA and win
// rate, and the flag that marks the player (kept in MainModel::PlayerInfo).
#pragma once

#include <QPointer>
#include <QWidget>

#include "RecordBoard.h"

class QLabel;
class QLineEdit;
class CardFrame;

namespace Styles {
class PictureBox;
}

// The flag: an SVG picture drawn in one colour.
class FlagIcon : public QWidget {
    Q_OBJECT

  public:
    explicit FlagIcon(QWidget* parent = nullptr);
    // The bound colour; hovering shows red whatever it is.
    void setFill(const QColor& c);
    QColor shownColor() const;

  signals:
    void released();

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

  private:
    QColor fill_;
    bool hover_ = false;
};

class HeroCard : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString TipTitle READ TipTitle WRITE setTipTitle NOTIFY TipTitleChanged)

  public:
    // card becomes a child of the widget and lives as long as it.
    explicit HeroCard(PlayerCard* card, QWidget* parent = nullptr);

    PlayerCard* card() const { return card_; }
    QString name() const { return card_->name; }

    // Room around the card's box for its painted shadow.
    static constexpr int ShadowRoom = 10;

    static QColor Marked() { return QColor(0xd8, 0x1e, 0x06); }
    static QColor Unmarked() { return QColor(0x70, 0x70, 0x70); }

    bool IsFill() const { return isFill_; }
    QColor FillBack() const { return fillBack_; }
    QString TipTitle() const { return tipTitle_; }
    void setTipTitle(const QString& title);
    bool hovered() const { return hovered_; }

    FlagIcon* flag() const { return flag_; }
    QWidget* markPopup() const { return popup_; }
    QLineEdit* titleEditor() const { return titleEditor_; }

    void ToggleMark();
    void SaveMarkTitle();

  signals:
    void TipTitleChanged();
    void hoverChanged(bool hovered);

  protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    void InitializeComponent();
    void OnInitialized();
    void setFillBack(const QColor& c);

    PlayerCard* card_;
    bool isFill_ = false;
    QColor fillBack_ = Unmarked();
    QString tipTitle_;
    bool hovered_ = false;
    CardFrame* frame_ = nullptr;
    FlagIcon* flag_ = nullptr;
    QLabel* kda_ = nullptr;
    QLabel* wp_ = nullptr;
    QPointer<QWidget> popup_;
    QLineEdit* titleEditor_ = nullptr;
};
