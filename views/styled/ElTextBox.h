// A one-line text box with a hint shown while it is empty.
#pragma once

#include <QLabel>
#include <QLineEdit>

namespace CPF_ElementUI {

// The hint; a sheet rule can centre it vertically (MarginTopAuto).
class PlaceholderText : public QLabel {
    Q_OBJECT
    Q_PROPERTY(bool MarginTopAuto READ MarginTopAuto WRITE setMarginTopAuto)

  public:
    explicit PlaceholderText(QWidget* parent);
    bool MarginTopAuto() const { return marginTopAuto_; }
    void setMarginTopAuto(bool value);
    void place();

  private:
    bool marginTopAuto_ = false;
};

class ElTextBox : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString Placeholder READ Placeholder WRITE setPlaceholder NOTIFY PlaceholderChanged)

  public:
    explicit ElTextBox(QWidget* parent = nullptr);

    QString Placeholder() const { return placeholder_->text(); }
    void setPlaceholder(const QString& text);
    PlaceholderText* placeholder() const { return placeholder_; }

  signals:
    void PlaceholderChanged();

  protected:
    virtual void InitializeComponent();
    void resizeEvent(QResizeEvent* e) override;

  private:
    PlaceholderText* placeholder_ = nullptr;
};

}  // namespace CPF_ElementUI
