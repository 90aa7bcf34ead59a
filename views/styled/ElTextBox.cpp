#include "styled/ElTextBox.h"

#include <QResizeEvent>

namespace CPF_ElementUI {

PlaceholderText::PlaceholderText(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("placeholder"));
    // Clicks on the hint go to the text.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(192, 196, 204));
    setPalette(pal);
    // The hint's own sheet: under a window's sheets a palette colour is not
    // used, and the hint would read like typed text.
    setStyleSheet(QStringLiteral("color: rgb(192,196,204);"));
}

void PlaceholderText::setMarginTopAuto(bool value) {
    marginTopAuto_ = value;
    place();
}

void PlaceholderText::place() {
    const QWidget* box = parentWidget();
    if (!box) return;
    adjustSize();
    const int top = marginTopAuto_ ? (box->height() - height()) / 2 : 5;
    move(10, top);
}

ElTextBox::ElTextBox(QWidget* parent) : QLineEdit(parent) {
    InitializeComponent();
}

void ElTextBox::InitializeComponent() {
    placeholder_ = new PlaceholderText(this);
    connect(this, &QLineEdit::textChanged, this,
            [this](const QString& text) { placeholder_->setVisible(text.isEmpty()); });
    placeholder_->setVisible(text().isEmpty());
    placeholder_->place();
}

void ElTextBox::setPlaceholder(const QString& text) {
    if (text == placeholder_->text()) return;
    placeholder_->setText(text);
    placeholder_->place();
    emit PlaceholderChanged();
}

void ElTextBox::resizeEvent(QResizeEvent* e) {
    QLineEdit::resizeEvent(e);
    placeholder_->place();
}

}  // namespace CPF_ElementUI
