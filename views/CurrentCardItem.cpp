/*
 * Draws one rune build as a row and can write that build into the League client. A build arrives
 * as one text, three id groups and then two rates, which is cut up and looked up in the rune table
 * to give a flat list of thirteen items. Setting that list emits a signal, and the handler runs
 * the converters that turn items into pictures, tooltips and rate texts. Applying takes a separate
 * path: it parses the same text again on a pool thread and never reads the displayed items. The
 * text and champion name must therefore be set before the row is filled or applied.
 */
#include "CurrentCardItem.h"

#include <QLabel>
#include <QPainter>

#include "MainModel.h"
#include "Pool.h"
#include "WebOrigins.h"
#include "link/LCUAPI.h"
#include "link/LOL_JSON.h"
#include "styled/ElButton.h"
#include "styled/PictureBox.h"

namespace {

const QColor kBackground(233, 239, 244);
const QColor kHoverBorder("#c38f2c");
const QColor kIconForeground(27, 33, 40);

// Keeps empty pieces, so n separators give n + 1 pieces: "7,,9" yields "7", "" and "9". Empty text
// yields one empty piece, which is why callers may take element 0 without a size check.
std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        pieces.emplace_back(
            text.substr(from, at == std::string_view::npos ? text.npos : at - from));
        if (at == std::string_view::npos) return pieces;
        from = at + 1;
    }
}

// A 32-bit decimal integer with optional blanks around it and a sign.
std::optional<std::int32_t> ReadInt32(std::string_view text) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Checked after each digit so that value cannot overflow 64 bits however long the text is.
        // The limit is one above INT32_MAX because the sign is applied later: 2147483648 must get
        // through here for "-2147483648" to read.
        if (value > std::int64_t(INT32_MAX) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    // Turns away the one value the loop let through too generously, 2147483648 without a minus
    // sign.
    if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
    return std::int32_t(value);
}

// A missing table and an unknown id both give null. The result points into the table, so it must
// not outlive it; MakeItems copies the rune at once.
const Rune_5001* Lookup(const Runeobject* table, const std::string& id) {
    if (!table || !table->rune) return nullptr;
    return table->rune->find(id);
}

}  // namespace

const std::array<CurrentCardItem::Slot, CurrentCardItem::kSlots>& CurrentCardItem::Slots() {
    // The order matches the ids of a 5-3-3 entry: slots 0 to 4 are the first group, 5 to 7 the
    // second, 8 to 10 the third. The margin of 20 at slots 5 and 8 sets the groups apart.
    static const std::array<Slot, kSlots> table{{
        {50, kSlotGap, "jm.png"},
        {50, kSlotGap, "Conqueror.png"},
        {39, kSlotGap, "Triumph.png"},
        {39, kSlotGap, "LegendAlacrity.png"},
        {39, kSlotGap, "LastStand.png"},
        {50, 20, "zz.png"},
        {39, kSlotGap, "GreenTerror_TasteOfBlood.png"},
        {39, kSlotGap, "RavenousHunter.png"},
        {29, 20, "StatModsAttackSpeedIcon.png"},
        {29, kSlotGap, "StatModsAdaptiveForceIcon.png"},
        {29, kSlotGap, "StatModsArmorIcon.png"},
    }};
    return table;
}

CurrentCardItem::CurrentCardItem(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CurrentCardItem"));
    // A virtual call in a constructor runs this class's version; an override in a subclass is not
    // reached from here.
    InitializeComponent();
}

QString CurrentCardItem::InitialPicture(int k) {
    return QStringLiteral("url(") + QString::fromStdString(WebOrigins::IconHost()) +
           QStringLiteral("/images/lol/act/img/rune/") +
           QString::fromUtf8(Slots()[std::size_t(k)].initialFile) +
           QStringLiteral(") no-repeat fill");
}

void CurrentCardItem::InitializeComponent() {
    setAttribute(Qt::WA_Hover);
    for (int k = 0; k < kSlots; ++k) {
        // The row is the parent of its widgets and deletes them with itself, so the members are
        // plain pointers.
        auto* box = new Styles::PictureBox(this);
        box->setObjectName(QStringLiteral("runeSlot%1").arg(k + 1));
        const int size = Slots()[std::size_t(k)].size;
        box->setFixedSize(size, size);
        QPalette pal = box->palette();
        pal.setColor(QPalette::WindowText, kIconForeground);
        box->setPalette(pal);
        box->setFill(InitialPicture(k));
        slots_[std::size_t(k)] = box;
    }

    rates_ = new QWidget(this);
    // layoutRow uses the same 90, and likewise the 60 by 30 of the button below; change them
    // together.
    rates_->setFixedWidth(90);
    winRate_ = new QLabel(QStringLiteral("胜率: 58%"), rates_);
    winRate_->setObjectName(QStringLiteral("winRate"));
    pickRate_ = new QLabel(QStringLiteral("登场率: 20%"), rates_);
    pickRate_->setObjectName(QStringLiteral("pickRate"));

    pointLabel_ = new QLabel(QStringLiteral("打野"), this);
    pointLabel_->setObjectName(QStringLiteral("point"));

    apply_ = new CPF_ElementUI::ElButton(QStringLiteral("应用"), this);
    apply_->setObjectName(QStringLiteral("applyButton"));
    apply_->setFixedSize(60, 30);
    connect(apply_, &QAbstractButton::clicked, this, &CurrentCardItem::ApplyRunePage);
    // The icons, tooltips and rates follow ItemCurrent through their
    // converters; until it is filled they keep the sample pictures and texts.
    connect(this, &CurrentCardItem::ItemCurrentChanged, this, [this] {
        for (int k = 0; k < kSlots; ++k) {
            slots_[std::size_t(k)]->setFill(PictureOf(itemCurrent_, k));
            slots_[std::size_t(k)]->setToolTip(TooltipOf(itemCurrent_, k));
        }
        winRate_->setText(WinRateOf(itemCurrent_));
        pickRate_->setText(PickRateOf(itemCurrent_));
        // The height of a rate line comes from the labels' size hints, so the row is placed again
        // once the texts are in.
        layoutRow();
    });
    layoutRow();
}

void CurrentCardItem::setPoint(const QString& value) {
    point_ = value;
    // Also an empty name replaces the sample text.
    pointLabel_->setText(value);
    // The button stands to the right of this label, so a longer or shorter name moves it.
    layoutRow();
    emit pointChanged();
}

void CurrentCardItem::setItemCurrent(const QList<Rune_5001>& items) {
    itemCurrent_ = items;
    // Emitted even for an equal list, and only after the member is set, because the connected
    // handler reads the member.
    emit ItemCurrentChanged();
}

void CurrentCardItem::Initialize() {
    if (initialized_) return;
    initialized_ = true;
    // The items are copies of the table's runes. A later change of CurrentStr no longer alters the
    // icons, yet ApplyRunePage would still pick it up.
    setItemCurrent(MakeItems(CurrentStr, MainModel::RunList().get()));
}

double CurrentCardItem::slotLeft(int k) const {
    // The row's 2 px border, then the stack's left margin.
    double x = 2 + 10;
    // Adds the margins up to and including slot k but only the sizes before it. Slot 0 starts at
    // 12 + 10.9921875 = 22.9921875 and slot 1 at 22.9921875 + 50 + 10.9921875 = 83.984375. The sum
    // stays fractional and is rounded only when a widget is placed, so rounding errors do not add
    // up along the row.
    for (int i = 0; i <= k; ++i) {
        x += Slots()[std::size_t(i)].leftMargin;
        if (i < k) x += Slots()[std::size_t(i)].size;
    }
    return x;
}

void CurrentCardItem::layoutRow() {
    // These two are created last, so once both exist the slots and rate labels do too; a layout
    // asked for earlier does nothing.
    if (!pointLabel_ || !apply_) return;
    const int inner = height() - 4;
    auto place = [&](QWidget* w, double x, int width, int h) {
        // Centres the widget between the 2 px borders: in a row 64 high, inner is 60 and a slot of
        // 50 gets y = 2 + 5 = 7. A widget taller than inner starts at y = 2 instead of moving
        // above the border.
        w->setGeometry(int(std::lround(x)), 2 + std::max(0, (inner - h) / 2), width, h);
    };
    for (int k = 0; k < kSlots; ++k) {
        const int size = Slots()[std::size_t(k)].size;
        place(slots_[std::size_t(k)], slotLeft(k), size, size);
    }
    double x = slotLeft(kSlots - 1) + Slots()[kSlots - 1].size;
    const int line = std::max(winRate_->sizeHint().height(), pickRate_->sizeHint().height());
    x += 5;
    place(rates_, x, 90, 2 * line);
    winRate_->setGeometry(5, 0, 85, line);
    pickRate_->setGeometry(5, line, 85, line);
    x += 90 + 50;
    const QSize label = pointLabel_->sizeHint();
    place(pointLabel_, x, label.width(), label.height());
    x += label.width() + 50;
    place(apply_, x, 60, 30);
}

void CurrentCardItem::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    layoutRow();
}

void CurrentCardItem::enterEvent(QEnterEvent* e) {
    hovered_ = true;
    update();
    QWidget::enterEvent(e);
}

void CurrentCardItem::leaveEvent(QEvent* e) {
    hovered_ = false;
    update();
    QWidget::leaveEvent(e);
}

QColor CurrentCardItem::borderFill() const {
    return hovered_ ? kHoverBorder : QColor();
}

void CurrentCardItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    if (hovered_) {
        p.setPen(QPen(kHoverBorder, 2));
        p.setBrush(Qt::NoBrush);
        // A pen 2 wide paints 1 px to each side of its line, so moving the rectangle in by 1 keeps
        // the whole border inside the widget.
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

// ---- the entry text ----------------------------------------------------------

std::vector<std::string> CurrentCardItem::Parts(std::string_view entry) {
    return Split(entry, '$');
}

std::vector<std::string> CurrentCardItem::IdList(std::string_view entry) {
    const std::vector<std::string> groups = Split(Parts(entry)[0], '&');
    std::vector<std::string> ids;
    // Groups after the third are ignored, and empty pieces stay in the list so that later ids keep
    // their positions.
    for (std::size_t g = 0; g < groups.size() && g < 3; ++g)
        for (std::string& piece : Split(groups[g], ',')) ids.push_back(std::move(piece));
    return ids;
}

std::optional<std::string> CurrentCardItem::Problem(std::string_view entry,
                                                    const Runeobject* table) {
    const std::vector<std::string> parts = Parts(entry);
    if (parts.size() != 3) return "不是三段";
    const std::vector<std::string> groups = Split(parts[0], '&');
    // The shape is checked before the ids, so the lookup below runs over exactly eleven pieces.
    // With no table the first id is already reported as missing.
    if (groups.size() != 3 || Split(groups[0], ',').size() != 5 ||
        Split(groups[1], ',').size() != 3 || Split(groups[2], ',').size() != 3)
        return "不是5-3-3";
    for (const std::string& id : IdList(entry))
        if (!Lookup(table, id)) return "符文表中没有" + id;
    return std::nullopt;
}

// Gives 13 items whatever the entry looks like: 0 to 10 are the slots, with a blank item for a
// missing or unknown id, 11 carries the win rate and 12 the pick rate, both as text in the name
// field. WinRateOf and PickRateOf depend on those two positions.
QList<Rune_5001> CurrentCardItem::MakeItems(std::string_view entry, const Runeobject* table) {
    const std::vector<std::string> parts = Parts(entry);
    const std::vector<std::string> ids = IdList(entry);
    QList<Rune_5001> items;
    for (int k = 0; k < kSlots; ++k) {
        const Rune_5001* rune =
            std::size_t(k) < ids.size() ? Lookup(table, ids[std::size_t(k)]) : nullptr;
        items.append(rune ? *rune : Rune_5001{});
    }
    Rune_5001 win, pick;
    if (parts.size() > 1) win.name = parts[1];
    if (parts.size() > 2) pick.name = parts[2];
    items.append(win);
    items.append(pick);
    return items;
}

// For "1,2,3,4,5&6,7,8&9,10,11" the primary style is 1, the sub style is 6 and the perks are 2, 3,
// 4, 5, 7, 8, 9, 10, 11. The page is taken by value, so a failure part way leaves the caller's
// page as it was.
std::optional<CurrentObject> CurrentCardItem::WriteBuild(CurrentObject page, std::string_view entry,
                                                         std::string_view championName) {
    page.name = "Tolvane-" + std::string(championName);
    if (Split(Parts(entry)[0], '&').size() < 3) return std::nullopt;
    std::vector<std::string> ids = IdList(entry);
    if (ids.size() < 6) return std::nullopt;
    const auto primary = ReadInt32(ids[0]);
    const auto sub = ReadInt32(ids[5]);
    if (!primary || !sub) return std::nullopt;
    page.primaryStyleId = *primary;
    page.subStyleId = *sub;
    // The higher index goes first; erasing the front first would shift the sub style from 5 to 4.
    ids.erase(ids.begin() + 5);
    ids.erase(ids.begin());
    std::vector<std::int32_t> perks;
    for (const std::string& id : ids) {
        const auto perk = ReadInt32(id);
        if (!perk) return std::nullopt;
        perks.push_back(*perk);
    }
    page.selectedPerkIds = std::move(perks);
    return page;
}

bool CurrentCardItem::ApplyBuild(const std::string& entry, const std::string& championName) {
    // The current page serves as the template: WriteBuild replaces its name, styles and perks, and
    // the other fields go back as they were read.
    const auto page = LOL_JSON::ToJson<CurrentObject>(LCUAPI::LOL_Getcurrentpage());
    if (!page) return false;
    const auto built = WriteBuild(*page, entry, championName);
    if (!built) return false;
    try {
        LCUAPI::LOL_Setcurrentpage(*built);
    } catch (...) {
        // The row reports nothing either way.
    }
    return true;
}

void CurrentCardItem::ApplyRunePage() {
    // The task holds copies of both strings and calls a static method, so the row may be destroyed
    // while it runs.
    Pool::Run([entry = CurrentStr, champion = name] { ApplyBuild(entry, champion); });
}

// ---- converters ------------------------------------------------------------------

QString CurrentCardItem::PictureOf(const QList<Rune_5001>& items, int k) {
    if (items.size() <= k) return {};
    const std::string icon = items[k].icon.value_or("");
    // No icon: an empty slot, never the icon folder itself.
    if (icon.empty()) return {};
    return QStringLiteral("url(") +
           QString::fromStdString(LOL_JSON::ToPath(WebOrigins::RebaseIcon(icon))) +
           QStringLiteral(") no-repeat fill");
}

QString CurrentCardItem::TooltipOf(const QList<Rune_5001>& items, int k) {
    if (items.size() <= k) return {};
    const Rune_5001& rune = items[k];
    return QString::fromStdString(
        LOL_JSON::ReplaceHtmlTag(rune.tooltip.value_or(""), rune.name.value_or(""), 0));
}

QString CurrentCardItem::ShownRate(const std::string& part) {
    const QString text = QString::fromStdString(part);
    static const QStringList kNotFinite = {QStringLiteral("∞"), QStringLiteral("-∞"),
                                           QStringLiteral("NaN")};
    // These spellings must match what Current::RateText produces for values that are not finite.
    // The callers still add the percent sign, so "NaN" ends up as "胜率: —%".
    return kNotFinite.contains(text) ? QStringLiteral("—") : text;
}

QString CurrentCardItem::WinRateOf(const QList<Rune_5001>& items) {
    if (items.size() <= 11) return {};
    return QStringLiteral("胜率: ") + ShownRate(items[11].name.value_or("")) + QStringLiteral("%");
}

QString CurrentCardItem::PickRateOf(const QList<Rune_5001>& items) {
    if (items.size() <= 12) return {};
    return QStringLiteral("登场率: ") + ShownRate(items[12].name.value_or("")) +
           QStringLiteral("%");
}
