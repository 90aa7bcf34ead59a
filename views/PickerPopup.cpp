/*
 * Provides a popup window that deletes itself when closed, so pointers to it must not be kept past
 * that.
 */
#include "PickerPopup.h"

#include <QPainter>
#include <QVBoxLayout>

PickerPopup::PickerPopup(QWidget* parent) : QWidget(parent, Qt::Popup) {
    setObjectName(QStringLiteral("selectHeroPopup"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
}

void PickerPopup::ShowOver(QWidget* target) {
    // The height must be final before it is used to place the popup.
    adjustSize();
    // Left edges aligned, bottom edge on the avatar's bottom edge.
    const QPoint bottomLeft = target->mapToGlobal(QPoint(0, target->height()));
    move(bottomLeft.x(), bottomLeft.y() - height());
    show();
}

void PickerPopup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QPen(QColor("#A9C6F7"), 2));
    // The 2 px pen is centred on its path, so the 1 px inset keeps the whole line inside.
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}
