/*
 * Builds a player's card from a PlayerCard object and keeps the mark on its flag in step with the
 * player table in MainModel. The constructor takes over the card, builds the child widgets, then
 * reads the mark, which needs the flag to exist. A click on the flag runs ToggleMark, which
 * recolours it, publishes a changed table and, when marking, opens a popup whose editor feeds
 * setTipTitle and whose button runs SaveMarkTitle. The table is never edited in place: a change
 * copies it and hands MainModel a new shared pointer.
 */
#include "HeroCard.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include "MainModel.h"
#include "RecordSummary.h"
#include "styled/ElButton.h"
#include "styled/PictureBox.h"
#include "styled/Styles.h"

namespace {

const QColor kAvatarBlue("#A9C6F7");
// Room around the card's box for its shadow.
constexpr int kShadowRoom = HeroCard::ShadowRoom;

// A flag on a pole standing over an oval base; "FILL" takes the colour.
const char kFlagSvg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1024 1024">
<path fill="FILL" d="M224 96h64v736h-64z"/>
<path fill="FILL" d="M288 128c160-64 288 64 480 0v384c-192 64-320-64-480 0z"/>
<ellipse fill="FILL" cx="256" cy="896" rx="192" ry="64"/>
</svg>)";

// Works on a copy of the widget's font, so family and weight stay and only the size changes.
QFont Pixels(const QWidget* w, int size) {
    QFont f = w->font();
    f.setPixelSize(size);
    return f;
}

// A soft shadow around a rounded rectangle, painted: graphics effects do
// not nest, and the placeholders' blur and the dissolve need theirs.
void PaintShadow(QPainter& p, const QRectF& box, qreal radius, const QColor& colour, int blur) {
    // The painter is left without a pen and with the last layer's brush, so callers set both again
    // before drawing the box itself.
    p.setPen(Qt::NoPen);
    for (int i = blur; i > 0; --i) {
        QColor c = colour;
        // Layers overlap, so the shadow is darkest at the box. With blur 5 the outermost layer has
        // alpha 0.6 * (1 - 5/6) / 5 = 0.02 and the innermost 0.1. The layer alphas add up to 0.3
        // for any blur above zero, so a larger blur spreads the shadow wider without adding to
        // that sum.
        c.setAlphaF(0.6 * (1.0 - qreal(i) / (blur + 1)) / blur);
        p.setBrush(c);
        p.drawRoundedRect(box.adjusted(-i, -i, i, i), radius + i, radius + i);
    }
}

// The round picture's border with its shadow; a press runs the card's action.
class PictureBorder : public QWidget {
  public:
    PictureBorder(QWidget* parent, std::function<void()> action)
        : QWidget(parent), action_(std::move(action)) {
        setFixedSize(100, 100);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The 5 px inset equals the blur passed below, so the outermost layer ends exactly at the
        // widget's edge.
        const QRectF box = QRectF(rect()).adjusted(5, 5, -5, -5);
        PaintShadow(p, box, 35, kAvatarBlue, 5);
        p.setPen(QPen(kAvatarBlue, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 35, 35);
    }
    void mousePressEvent(QMouseEvent* e) override {
        // Calling an empty std::function would throw, so a card without an action just swallows
        // the press. Accepting it keeps the press from travelling on to the parent widgets.
        if (action_) action_();
        e->accept();
    }

  private:
    std::function<void()> action_;
};

// The mark-title pop-up: closes when it loses focus.
class TitlePopup : public QWidget {
  public:
    explicit TitlePopup(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
        setObjectName(QStringLiteral("markTitlePopup"));
    }

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
};

}  // namespace

// The card frame: a white rounded box inside its shadow, which deepens
// while the card is hovered.
class CardFrame : public QWidget {
  public:
    using QWidget::QWidget;
    // A blur above ShadowRoom (10) would be cut off at the widget's edge, because that is all the
    // room paintEvent leaves around the box.
    void setBlur(int blur) {
        blur_ = blur;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box =
            QRectF(rect()).adjusted(kShadowRoom, kShadowRoom, -kShadowRoom, -kShadowRoom);
        PaintShadow(p, box, 3, QColor(16, 42, 58), blur_);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(box, 3, 3);
    }

  private:
    // The resting value; leaveEvent of HeroCard goes back to the same 5.
    int blur_ = 5;
};

FlagIcon::FlagIcon(QWidget* parent) : QWidget(parent), fill_(HeroCard::Unmarked()) {
    setObjectName(QStringLiteral("svg"));
    setFixedSize(20, 29);
    setToolTip(QStringLiteral("标记玩家"));
    setCursor(Qt::PointingHandCursor);
}

void FlagIcon::setFill(const QColor& c) {
    fill_ = c;
    update();
}

QColor FlagIcon::shownColor() const {
    // Hover only covers fill_ and does not change it, so the bound colour returns when the mouse
    // leaves.
    return hover_ ? HeroCard::Marked() : fill_;
}

void FlagIcon::paintEvent(QPaintEvent*) {
    QByteArray svg(kFlagSvg);
    // name() gives the colour as "#rrggbb", which replaces all three FILL marks. The match is
    // case-sensitive, so the lower-case fill attribute names stay.
    svg.replace("FILL", shownColor().name().toLatin1());
    QSvgRenderer renderer(svg);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Stretched uniformly: the square picture centred in the 20 x 29 box.
    const int side = std::min(width(), height());
    // At 20 x 29 the side is 20, so the picture is drawn at x 0 and y 4.5.
    renderer.render(&p, QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side));
}

void FlagIcon::enterEvent(QEnterEvent*) {
    hover_ = true;
    update();
}

void FlagIcon::leaveEvent(QEvent*) {
    hover_ = false;
    update();
}

void FlagIcon::mouseReleaseEvent(QMouseEvent* e) {
    // A release outside the flag emits nothing, so a press can be called off by dragging away.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit released();
}

HeroCard::HeroCard(PlayerCard* card, QWidget* parent) : QWidget(parent), card_(card) {
    // The card must not be null and must not be deleted elsewhere while this widget lives, as
    // card_ is a plain pointer that is used without checks.
    card_->setParent(this);
    InitializeComponent();
    OnInitialized();
}

void HeroCard::InitializeComponent() {
    setAttribute(Qt::WA_Hover);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    frame_ = new CardFrame(this);
    frame_->setObjectName(QStringLiteral("cardFrame"));
    outer->addWidget(frame_);

    auto* frameLayout = new QVBoxLayout(frame_);
    frameLayout->setContentsMargins(kShadowRoom, kShadowRoom, kShadowRoom, kShadowRoom);
    auto* content = new QWidget(frame_);
    content->setObjectName(QStringLiteral("cardContent"));
    // Set as the labels' own sheet: the window's sheets would win over a palette.
    content->setStyleSheet(QStringLiteral("QLabel { color: rgb(82,61,61); }"));
    if (card_->blurred) {
        // The effect is set on the content only, so the frame's white box and shadow stay sharp.
        // The blurred flag is read just this once.
        auto* blur = new QGraphicsBlurEffect(content);
        blur->setBlurRadius(5);
        content->setGraphicsEffect(blur);
    }
    frameLayout->addWidget(content);
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(4, 4, 4, 2);
    grid->setSpacing(0);
    const int stretches[] = {100, 50, 30, 50};
    for (int r = 0; r < 4; ++r) grid->setRowStretch(r, stretches[r]);

    // Row 3, bottom-right corner: the flag.
    flag_ = new FlagIcon(content);
    connect(flag_, &FlagIcon::released, this, &HeroCard::ToggleMark);
    grid->addWidget(flag_, 3, 0, Qt::AlignRight | Qt::AlignBottom);

    // Row 0: the picture.
    auto* border = new PictureBorder(content, card_->action);
    border->setObjectName(QStringLiteral("cardPicture"));
    auto* picture = new Styles::PictureBox(border);
    picture->setObjectName(QStringLiteral("cardHead"));
    picture->setShape(Styles::PictureBox::Shape::Ellipse);
    // The border's 2 px line runs from 5 to 7 px in from the edge, so the picture starts at 7 and
    // is 100 - 2 * 7 = 86 px wide.
    picture->setGeometry(7, 7, 86, 86);
    // Lets presses on the picture reach the border below it, which runs the action.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (card_->head.isNull())
        picture->setFill(QStringLiteral("url(res://Tolvane/images/a123654d.png) Clamp Fill"));
    else
        picture->setPicture(card_->head);
    grid->addWidget(border, 0, 0, Qt::AlignCenter);

    // Row 1: the name.
    auto* name = new QLabel(card_->name, content);
    name->setObjectName(QStringLiteral("cardName"));
    name->setFont(Pixels(name, 12));
    name->setContentsMargins(0, 12, 0, 0);
    name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    grid->addWidget(name, 1, 0);

    // Row 2: the ranks.
    auto* ranks = new QWidget(content);
    auto* rankLines = new QVBoxLayout(ranks);
    rankLines->setContentsMargins(0, 0, 0, 0);
    rankLines->setSpacing(0);
    for (const QString& text :
         {QStringLiteral("单双:") + card_->SOLO, QStringLiteral("灵活:") + card_->FLEX}) {
        auto* label = new QLabel(text, ranks);
        label->setFont(Pixels(label, 10));
        rankLines->addWidget(label);
    }
    grid->addWidget(ranks, 2, 0);

    // Row 3: the numbers.
    auto* numbers = new QWidget(content);
    auto* numberLines = new QVBoxLayout(numbers);
    numberLines->setContentsMargins(0, 0, 0, 0);
    numberLines->setSpacing(0);
    auto addNumber = [&](const QString& caption, const char* objectName) {
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        auto* title = new QLabel(caption, numbers);
        title->setFont(Pixels(title, 13));
        auto* value = new QLabel(numbers);
        value->setObjectName(QString::fromLatin1(objectName));
        value->setFont(Pixels(value, 13));
        row->addWidget(title);
        row->addWidget(value);
        row->addStretch(1);
        numberLines->addLayout(row);
        return value;
    };
    kda_ = addNumber(QStringLiteral("KDA:"), "cardKDA");
    wp_ = addNumber(QStringLiteral("胜率:"), "cardWP");
    grid->addWidget(numbers, 3, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // The numbers share grid cell (3, 0) with the flag and were created later, so they would lie
    // above it and could take its clicks where the two overlap.
    flag_->raise();

    auto showKda = [this] { kda_->setText(RecordSummary::NumberText(card_->KDA())); };
    auto showWp = [this] { wp_->setText(RecordSummary::NumberText(card_->WP())); };
    connect(card_, &PlayerCard::KDAChanged, this, showKda);
    connect(card_, &PlayerCard::WPChanged, this, showWp);
    // The signals report only later changes, so the first values are filled in by hand.
    showKda();
    showWp();
}

void HeroCard::OnInitialized() {
    auto players = MainModel::PlayerInfo();
    // Without a table the card stays in its unmarked starting state.
    if (!players) return;
    if (const Player* marked = players->find(card_->name.toStdString())) {
        // Sets the state directly instead of calling ToggleMark, which would write the table again
        // and open the popup.
        isFill_ = true;
        setFillBack(Marked());
        setTipTitle(QString::fromStdString(marked->Title.value_or(std::string())));
    }
}

void HeroCard::setFillBack(const QColor& c) {
    // Set the colour only through here, or FillBack() and the flag on screen drift apart.
    fillBack_ = c;
    flag_->setFill(c);
}

void HeroCard::setTipTitle(const QString& title) {
    // QString's == treats null and empty as equal, but they differ here: null means no title,
    // empty is a title without text. The isNull test lets a change between the two through.
    if (title == tipTitle_ && title.isNull() == tipTitle_.isNull()) return;
    tipTitle_ = title;
    // The flag's tooltip follows the title; none shows the plain hint.
    flag_->setToolTip(title.isNull() ? QStringLiteral("标记玩家") : title);
    // While the user types, the editor already holds this text, so setText is skipped and the
    // cursor stays where it is. setText does not emit textEdited, so the two cannot call each
    // other in a loop.
    if (titleEditor_ && titleEditor_->text() != title) titleEditor_->setText(title);
    emit TipTitleChanged();
}

void HeroCard::ToggleMark() {
    // Flipped first, so the rest of the method works from the new state.
    isFill_ = !isFill_;
    const std::string key = card_->name.toStdString();
    auto players = MainModel::PlayerInfo();
    if (isFill_) {
        setFillBack(Marked());
        if (players) {
            // Code still holding the old table keeps an unchanged one. The entry is built afresh,
            // so nothing of an earlier entry for this name is carried over.
            PlayerTable next = *players;
            next.erase(key);
            Player p;
            p.Name = key;
            if (!tipTitle_.isNull()) p.Title = tipTitle_.toStdString();
            next.set(key, p);
            MainModel::setPlayerInfo(std::make_shared<const PlayerTable>(std::move(next)));
        }
    } else {
        // Clears the title too, so marking the player again starts without the old one.
        setTipTitle(QString());
        setFillBack(Unmarked());
        if (players) {
            PlayerTable next = *players;
            next.erase(key);
            MainModel::setPlayerInfo(std::make_shared<const PlayerTable>(std::move(next)));
        }
        // The title popup belongs to marking only.
        return;
    }
    // Built at the first marking and reused afterwards; hiding it does not destroy it.
    if (!popup_) {
        auto* box = new TitlePopup(this);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(2, 2, 2, 2);
        titleEditor_ = new QLineEdit(box);
        titleEditor_->setObjectName(QStringLiteral("markTitle"));
        titleEditor_->setFixedSize(100, 50);
        // setTipTitle had no editor to fill until now, so a title set earlier is copied in here.
        // Later changes arrive through setTipTitle.
        titleEditor_->setText(tipTitle_);
        connect(titleEditor_, &QLineEdit::textEdited, this,
                [this](const QString& t) { setTipTitle(t); });
        auto* save = new CPF_ElementUI::ElButton(QStringLiteral("保存"), box);
        save->setObjectName(QStringLiteral("markSave"));
        save->setFixedWidth(100);
        connect(save, &QAbstractButton::clicked, this, &HeroCard::SaveMarkTitle);
        column->addWidget(titleEditor_);
        column->addWidget(save);
        Styles::ApplyPopupSheets(box);
        // Measured after the sheets are applied, since they can change the size, and before the
        // move below, which needs the height.
        box->adjustSize();
        popup_ = box;
    }
    // Left edge on the flag's, bottom edge on the flag's bottom.
    const QPoint bottomLeft = flag_->mapToGlobal(QPoint(0, flag_->height()));
    // With the flag's bottom-left corner at (300, 429) on the screen and a popup 90 px high, the
    // popup goes to (300, 339).
    popup_->move(bottomLeft.x(), bottomLeft.y() - popup_->height());
    popup_->show();
    titleEditor_->setFocus();
}

void HeroCard::SaveMarkTitle() {
    if (popup_) popup_->hide();
    auto players = MainModel::PlayerInfo();
    const std::string key = card_->name.toStdString();
    // The table is fetched again, as it may have been replaced while the popup was open. If the
    // player is no longer in it, the title is not stored.
    if (!players || !players->contains(key)) return;
    PlayerTable next = *players;
    // Not null, because next is a copy of the table that was just found to contain the key.
    Player* p = next.find(key);
    // A title never typed is stored empty.
    p->Title = tipTitle_.toStdString();
    MainModel::setPlayerInfo(std::make_shared<const PlayerTable>(std::move(next)));
}

void HeroCard::enterEvent(QEnterEvent* e) {
    QWidget::enterEvent(e);
    hovered_ = true;
    // Equal to ShadowRoom, the widest shadow that fits.
    frame_->setBlur(10);
    // Emitted last, so a slot that asks hovered() gets the new value.
    emit hoverChanged(true);
}

void HeroCard::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    hovered_ = false;
    frame_->setBlur(5);
    emit hoverChanged(false);
}
