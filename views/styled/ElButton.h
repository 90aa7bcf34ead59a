// A button with an optional icon glyph left or right of its caption.
#pragma once

#include <QLabel>
#include <QPushButton>

namespace CPF_ElementUI {
Q_NAMESPACE

enum class IconPostion : qint32 { None = 0, Left = 1, Right = 2 };
Q_ENUM_NS(IconPostion)

class ElButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(CPF_ElementUI::IconPostion IconPostion READ iconPostion WRITE setIconPostion NOTIFY
                   IconPostionChanged)
    // The icon glyph (a character of the icon font), not the caption.
    Q_PROPERTY(QString Text READ Text WRITE setIconText NOTIFY TextChanged)

  public:
    explicit ElButton(QWidget* parent = nullptr);
    explicit ElButton(const QString& caption, QWidget* parent = nullptr);

    CPF_ElementUI::IconPostion iconPostion() const { return iconPostion_; }
    void setIconPostion(CPF_ElementUI::IconPostion position);
    QString Text() const { return text_; }
    void setIconText(const QString& glyph);

    // Puts a widget in place of the caption (the caption text is then left
    // empty); the button keeps ownership.
    void setContentWidget(QWidget* content);
    QWidget* contentPresenter() const { return contentPresenter_; }

    QSize sizeHint() const override;

  signals:
    void IconPostionChanged();
    void TextChanged();

  protected:
    virtual void InitializeComponent();
    void paintEvent(QPaintEvent*) override;

  private:
    void refreshIcons();

    CPF_ElementUI::IconPostion iconPostion_ = CPF_ElementUI::IconPostion::None;
    QString text_;
    QLabel* leftIcon_ = nullptr;
    QWidget* contentPresenter_ = nullptr;
    QLabel* rightIcon_ = nullptr;
};

}  // namespace CPF_ElementUI
