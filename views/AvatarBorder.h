// A champion avatar's rounded border with its blue shadow; a double-click
// opens a champion picker.
#pragma once

#include <QWidget>
#include <functional>

class QGraphicsDropShadowEffect;

class AvatarBorder : public QWidget {
  public:
    AvatarBorder(QWidget* parent, std::function<void(QWidget*)> onDoubleClick);

    qreal shadowBlur() const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    std::function<void(QWidget*)> onDoubleClick_;
    QGraphicsDropShadowEffect* shadow_ = nullptr;
};
