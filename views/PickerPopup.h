// The champion picker's popup: a 2 px blue frame that closes when it loses
// focus, shown with its bottom-left corner on the avatar's.
#pragma once

#include <QWidget>

class PickerPopup : public QWidget {
  public:
    explicit PickerPopup(QWidget* parent);

    // Sizes itself to its content and shows itself over target.
    void ShowOver(QWidget* target);

  protected:
    void paintEvent(QPaintEvent*) override;
};
