// What the two help dialogs share: a mask that dims the whole window, a
// white panel that slides down from the top, and closing by either button.
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class QMouseEvent;

namespace CPF_ElementUI {

class ElButton;

// The dimming layer over the window; pressing on it drags the window.
class DialogMask : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor Background READ Background WRITE setBackground)

  public:
    explicit DialogMask(QWidget* window);
    QColor Background() const { return background_; }
    void setBackground(const QColor& fill);

  signals:
    void MouseDown(QMouseEvent* e);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

  private:
    QColor background_{0, 0, 0, 0};
};

// The content panel (class "loginBox"): presses inside it end there.
class LoginBox : public QWidget {
    Q_OBJECT

  public:
    explicit LoginBox(QWidget* parent);

  protected:
    void mousePressEvent(QMouseEvent* e) override;
};

class DialogBase : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal MarginTop READ MarginTop WRITE setMarginTop)

  public:
    ~DialogBase() override;

    // Both buttons close the dialog; the flag (false from "取消", true from
    // "确定") changes nothing.
    void Close(bool confirmed);
    void Mask_MouseDown(QMouseEvent* e);

    qreal MarginTop() const { return marginTop_; }
    void setMarginTop(qreal value);
    DialogMask* maskLayer() const { return mask; }
    ElButton* cancelButton() const { return cancel_; }
    ElButton* confirmButton() const { return confirm_; }
    LoginBox* contentPanel() const { return content_; }

  signals:
    // The closing animation ended and the dialog leaves the window.
    void Closed();

  protected:
    DialogBase(QWidget* window, qreal panelWidth, qreal contentWidth);
    // Builds the panel's content; called once by the concrete dialog's
    // constructor, which then calls Open.
    virtual void InitializeComponent() = 0;
    void Open();

    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    QWidget* window;
    QPointer<DialogMask> mask;

  private:
    void place();

    qreal marginTop_ = 0;
    qreal panelWidth_;
    qreal contentWidth_;  // 0: the panel's whole width
    ElButton* cancel_ = nullptr;
    ElButton* confirm_ = nullptr;
    LoginBox* content_ = nullptr;
};

}  // namespace CPF_ElementUI
