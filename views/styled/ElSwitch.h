// A toggle switch: a rounded track in OnFill/OffFill and a white knob that
// slides to the side of the current state.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QPropertyAnimation>
#include <optional>

namespace CPF_ElementUI {

// The knob. Its horizontal place is anchored by a left or a right margin;
// the other one is "auto" (nullopt).
class SwitchCore : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal MarginLeft READ MarginLeft WRITE setMarginLeft)

  public:
    explicit SwitchCore(QWidget* parent);

    qreal MarginLeft() const;
    void setMarginLeft(qreal value);
    std::optional<qreal> marginRight() const { return marginRight_; }
    void setMarginRight(std::optional<qreal> value);
    bool anchoredLeft() const { return marginLeft_.has_value(); }
    // Places the knob in its parent by its margins (vertically centred).
    void place();

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::optional<qreal> marginLeft_;
    std::optional<qreal> marginRight_;
};

class ElSwitch : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(bool IsChecked READ isChecked WRITE setChecked NOTIFY IsCheckedChanged)
    Q_PROPERTY(QColor OnFill READ OnFill WRITE setOnFill NOTIFY OnFillChanged)
    Q_PROPERTY(QColor OffFill READ OffFill WRITE setOffFill NOTIFY OffFillChanged)
    // The track's colour as drawn now (transitions run on it).
    Q_PROPERTY(QColor Background READ Background WRITE setBackground NOTIFY BackgroundChanged)

  public:
    explicit ElSwitch(QWidget* parent = nullptr);

    QColor OnFill() const { return onFill_; }
    void setOnFill(const QColor& fill);
    QColor OffFill() const { return offFill_; }
    void setOffFill(const QColor& fill);
    QColor Background() const { return background_; }
    void setBackground(const QColor& fill);

    // True once the tree is built (at the first polish, before it is shown).
    bool IsInitialized() const { return initialized_; }
    // The knob (named "switchCore"); null before initialization.
    SwitchCore* knob() const;

    QSize sizeHint() const override { return {50, 24}; }

  signals:
    // Raised on every change of the state to on / to off.
    void Checked();
    void Unchecked();
    // Every change of IsChecked (the same moment as toggled).
    void IsCheckedChanged(bool on);
    void OnFillChanged();
    void OffFillChanged();
    void BackgroundChanged();

  protected:
    virtual void InitializeComponent();
    virtual void OnChecked();
    virtual void OnUnchecked();

    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    void findCore();
    void animate(qreal knobLeft, const QColor& fill);
    void refreshBackground();

    QColor onFill_{64, 158, 255};
    QColor offFill_{220, 223, 230};
    QColor background_{220, 223, 230};
    bool initialized_ = false;
    SwitchCore* switchCore = nullptr;
    QPointer<QPropertyAnimation> knobAnimation_;
    QPointer<QPropertyAnimation> fillAnimation_;
};

}  // namespace CPF_ElementUI
