/*
 * Lays out one 40 px match row at fixed positions and paints its background from the selection and
 * hover flags. The constructor copies the match and builds the child widgets once, looking up both
 * spells in MainModel's table at that moment, so a table that arrives later does not change an
 * existing row. Only the spell icons depend on the row's width, so resizeEvent places them.
 */
#include "ListBoxItemRecordInfo.h"

#include <QLabel>
#include <QPainter>

#include "MainModel.h"
#include "styled/PictureBox.h"

namespace {

struct Spell {
    QString icon;
    QString description;
};

// The spell's icon address and description; both empty when unknown.
Spell SpellOf(std::int32_t id) {
    auto table = MainModel::Summonerskill();
    // The table and the map inside it may each be missing, so both are checked before the search.
    if (!table || !table->summonerskill) return {};
    const _55* spell = table->summonerskill->find(id);
    if (!spell) return {};
    // A found spell may still lack either text; that one becomes empty and the other is kept.
    return {QString::fromStdString(spell->icon.value_or(std::string())),
            QString::fromStdString(spell->description.value_or(std::string()))};
}

}  // namespace

ListBoxItemRecordInfo::ListBoxItemRecordInfo(const Matchobject& match, QWidget* parent)
    : QWidget(parent), match_(match) {
    InitializeComponent();
}

void ListBoxItemRecordInfo::InitializeComponent() {
    setAttribute(Qt::WA_Hover);
    setFixedHeight(40);
    // The row's own sheet: the pop-up's sheets would win over a palette.
    setStyleSheet(QStringLiteral("QLabel#matchScore { color: #666; }"));

    auto* block = new QWidget(this);
    block->setObjectName(QStringLiteral("matchResult"));
    block->setGeometry(5, 5, 30, 30);
    block->setAutoFillBackground(true);
    QPalette pal = block->palette();
    pal.setColor(QPalette::Window, match_.win ? QColor("green") : QColor("red"));
    block->setPalette(pal);
    block->setStyleSheet(match_.win ? QStringLiteral("background: green;")
                                    : QStringLiteral("background: red;"));
    block->setAttribute(Qt::WA_StyledBackground);

    auto* champion =
        new QLabel(QString::fromStdString(match_.heroname.value_or(std::string())), this);
    champion->setObjectName(QStringLiteral("matchChampion"));
    // Room up to the spell icons: a size taken before the sheets are applied
    // would cut the text.
    champion->setGeometry(40, 5, 180, 16);
    // 7 kills, 2 deaths and 9 assists read "7/2/9".
    auto* score = new QLabel(
        QStringLiteral("%1/%2/%3").arg(match_.kills).arg(match_.deaths).arg(match_.assists), this);
    score->setObjectName(QStringLiteral("matchScore"));
    score->setGeometry(40, 20, 180, 16);

    const std::int32_t ids[2] = {match_.D, match_.F};
    // Index 0 becomes the left icon and index 1 the right one, as resizeEvent places them.
    for (int i = 0; i < 2; ++i) {
        const Spell spell = SpellOf(ids[i]);
        auto* icon = new Styles::PictureBox(this);
        icon->setObjectName(QStringLiteral("matchSpell%1").arg(i));
        icon->resize(28, 28);
        // An empty address shows nothing; a web picture arrives when it arrives.
        if (!spell.icon.isEmpty())
            icon->setFill(QStringLiteral("url(") + spell.icon + QStringLiteral(") no-repeat fill"));
        icon->setToolTip(spell.description);
        spells_[i] = icon;
    }
    // Must run after the loop above has filled spells_. The block and the labels let the mouse
    // through to the row, while the icons keep mouse events because their tooltips need them.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != spells_[0] && w != spells_[1]) w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ListBoxItemRecordInfo::setIsSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

QColor ListBoxItemRecordInfo::background() const {
    // Selection wins over hover.
    if (selected_) return {203, 233, 246};
    if (mouseOver_) return {229, 243, 251};
    return {0xff, 0xff, 0xff};
}

void ListBoxItemRecordInfo::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), background());
}

void ListBoxItemRecordInfo::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The spells sit in the top-right corner, 5 px in.
    spells_[1]->move(width() - 5 - 28, 5);
    // In a row 300 px wide the right icon starts at 267 and the left one at 234, with 5 px between
    // them.
    spells_[0]->move(width() - 5 - 28 - 5 - 28, 5);
}

void ListBoxItemRecordInfo::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    mouseOver_ = true;
    update();
}

void ListBoxItemRecordInfo::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    mouseOver_ = false;
    update();
}
