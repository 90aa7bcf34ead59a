// Toasts: short notices that slide in at a window's left edge, stay for two
// seconds and leave; the newest is on top.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QVariant>

class QGraphicsDropShadowEffect;

namespace CPF_ElementUI {

// One toast: a white rounded bubble with the message text.
class ToastBubble : public QFrame {
    Q_OBJECT
    Q_PROPERTY(qreal MarginLeft READ MarginLeft WRITE setMarginLeft)
    Q_PROPERTY(QVariant Tag READ Tag WRITE setTag)
    Q_PROPERTY(bool IsMouseOver READ IsMouseOver NOTIFY IsMouseOverChanged)

  public:
    ToastBubble(const QString& text, QWidget* parent);

    QString text() const { return text_; }
    qreal MarginLeft() const { return marginLeft_; }
    void setMarginLeft(qreal value);
    QVariant Tag() const { return tag_; }
    void setTag(const QVariant& value) { tag_ = value; }
    bool IsMouseOver() const { return mouseOver_; }
    // The bubble's size at scale 1: the text with its margins and border.
    QSize nominalSize() const;
    qreal scale() const { return mouseOver_ ? 1.06 : 1.0; }
    qreal shadowBlur() const;

  signals:
    // After every layout pass that placed the bubble.
    void LayoutUpdated();
    void SlideInFinished();
    void IsMouseOverChanged();
    void MarginLeftChanged();

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    void setMouseOver(bool over);

    QString text_;
    qreal marginLeft_ = 0;
    QVariant tag_;
    bool mouseOver_ = false;
    QGraphicsDropShadowEffect* shadow_ = nullptr;
};

// The toast host: one per process, on the window it was first shown on.
class MessageBox : public QWidget {
    Q_OBJECT

  public:
    // Shows text as a toast on window (UI thread only). Without a window and
    // without a host nothing is shown.
    static void Show(QWidget* window, const QString& text);
    // The host of the process; null before the first toast.
    static MessageBox* Host() { return message; }

    ToastBubble* CreateMsgShow(const QString& text);
    // Bubbles from top (newest) to bottom.
    QList<ToastBubble*> bubbles() const { return stack_; }

  private:
    explicit MessageBox(QWidget* window);
    void InitializeComponent();
    void Item_LayoutUpdated(ToastBubble* item);
    void requestLayout();
    void doLayout();
    void remove(ToastBubble* item);
    void followWindow();
    bool eventFilter(QObject* watched, QEvent* e) override;

    // Dies with its window; a later toast then makes a new host.
    static QPointer<MessageBox> message;

    QWidget* stackPanel_ = nullptr;
    QList<ToastBubble*> stack_;
    bool layoutPending_ = false;
};

}  // namespace CPF_ElementUI
