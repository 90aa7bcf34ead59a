/*
 * Draws a rounded outline with a glow that tightens while the pointer is inside, and passes itself
 * to the callback given at construction on a double-click.
 */
#include "AvatarBorder.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

namespace {
const QColor kAvatarBlue("#A9C6F7");
}

AvatarBorder::AvatarBorder(QWidget* parent, std::function<void(QWidget*)> onDoubleClick)
    : QWidget(parent), onDoubleClick_(std::move(onDoubleClick)) {
    setObjectName(QStringLiteral("avatar"));
    setFixedSize(100, 100);
    setToolTip(QStringLiteral("双击选择英雄"));
    shadow_ = new QGraphicsDropShadowEffect(this);
    shadow_->setColor(kAvatarBlue);
    shadow_->setBlurRadius(10);
    shadow_->setOffset(0, 0);
    // The widget takes ownership of the effect here, so shadow_ lives as long as it stays
    // installed.
    setGraphicsEffect(shadow_);
}

qreal AvatarBorder::shadowBlur() const {
    return shadow_->blurRadius();
}

void AvatarBorder::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kAvatarBlue, 2));
    p.setBrush(Qt::NoBrush);
    // A 2-pixel pen straddles its path, so the 1-pixel inset keeps the whole stroke inside the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 35, 35);
}

void AvatarBorder::mouseDoubleClickEvent(QMouseEvent*) {
    if (onDoubleClick_) onDoubleClick_(this);
}

void AvatarBorder::enterEvent(QEnterEvent*) {
    shadow_->setBlurRadius(9);
}

void AvatarBorder::leaveEvent(QEvent*) {
    shadow_->setBlurRadius(10);
}
