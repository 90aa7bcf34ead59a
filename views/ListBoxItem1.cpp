/*
 * Shows a champion as a 40 px row built from its own copy of the HeroInfo, and repaints when the
 * selection or hover state changes, with background() picking the colour.
 */
#include "ListBoxItem1.h"

#include <QPainter>

namespace {
QString ToQString(const lol::Text& text) {
    // An unset text gives a null QString, which leaves the label blank.
    return text ? QString::fromStdString(*text) : QString();
}
}  // namespace

ListBoxItem1::ListBoxItem1(const HeroInfo& hero, QWidget* parent) : QWidget(parent), hero_(hero) {
    InitializeComponent();
}

void ListBoxItem1::InitializeComponent() {
    setAttribute(Qt::WA_Hover);
    setFixedHeight(40);
    name_ = new QLabel(ToQString(hero_.name), this);
    name_->move(40, 5);
    id_ = new QLabel(ToQString(hero_.ID), this);
    id_->move(40, 20);
    QPalette pal = id_->palette();
    pal.setColor(QPalette::WindowText, QColor(0x66, 0x66, 0x66));
    id_->setPalette(pal);
    // Its own sheet too: under the pop-up's sheets the palette is not used.
    id_->setStyleSheet(QStringLiteral("color: #666;"));
    // Presses reach the list, which selects the row.
    for (QLabel* label : {name_, id_}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The labels are in no layout, so nothing else would fit them to their text.
        label->adjustSize();
    }
}

void ListBoxItem1::setIsSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

QColor ListBoxItem1::background() const {
    // Selection is tested first, so a selected row keeps its colour under the mouse.
    if (selected_) return {203, 233, 246};
    if (mouseOver_) return {229, 243, 251};
    return {0xff, 0xff, 0xff};
}

void ListBoxItem1::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), background());
}

void ListBoxItem1::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    mouseOver_ = true;
    update();
}

void ListBoxItem1::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    mouseOver_ = false;
    update();
}
