// One row of the player pop-up's match list: a green or red block for a win
// or a loss, the champion, kills/deaths/assists and the two summoner-spell
// icons with their descriptions as tooltips.
#pragma once

#include <QWidget>

#include "link/ops/LCUAPI_Players.h"

namespace Styles {
class PictureBox;
}

class ListBoxItemRecordInfo : public QWidget {
    Q_OBJECT

  public:
    explicit ListBoxItemRecordInfo(const Matchobject& match, QWidget* parent = nullptr);

    const Matchobject& match() const { return match_; }
    void setIsSelected(bool selected);
    QColor background() const;
    Styles::PictureBox* spell(int i) const { return spells_[i]; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    void InitializeComponent();

    Matchobject match_;
    Styles::PictureBox* spells_[2] = {nullptr, nullptr};
    bool selected_ = false;
    bool mouseOver_ = false;
};
