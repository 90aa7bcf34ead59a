/*
 * Lists a player's matches for the chosen mode and sends summaries of them to the chat. The
 * constructor copies the request into the public fields, builds the widgets and picks the first
 * tab. A tab change leads to ShowModeMatches, which filters Infoobject1 into listed_, refills the
 * list and updates the most played champion. Both send buttons work from listed_, so they send
 * what is on show and not the player's full history.
 */
#include "RecordInfo.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "ListBoxItemRecordInfo.h"
#include "MainModel.h"
#include "RecordSummary.h"
#include "link/LCUAPI.h"

namespace {

QFont Pixels(const QWidget* w, int size) {
    QFont f = w->font();
    f.setPixelSize(size);
    return f;
}

QString Text(const lol::Text& t) {
    return t ? QString::fromStdString(*t) : QString();
}

}  // namespace

RecordInfo::RecordInfo(const RecordPopupRequest& request, QWidget* parent) : QWidget(parent) {
    // A request without a player gets an empty object, so later code can dereference PlayerInf
    // without a check.
    PlayerInf = request.player ? request.player : std::make_shared<PlayerInfoobject>();
    if (PlayerInf->Match) Infoobject1 = *PlayerInf->Match;
    FID = Text(PlayerInf->FID);
    SumID = Text(PlayerInf->SummonerId);
    SelectD = request.SelectD;
    IndexMode = request.IndexMode;
    IsSendHorse = request.IsSendHorse;
    action = request.action;
    setObjectName(QStringLiteral("RecordInfo"));
    InitializeComponent();
    OnInitialized();
}

void RecordInfo::InitializeComponent() {
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "#testGrid { border: 1px solid #959595; background: rgb(255,255,255); }"
        "#modeTabs::item { color: rgb(82,61,61); padding: 9px; border-radius: 9px; }"
        "#modeTabs::item:selected { background: rgb(203,233,246); }"
        "#oftenPlay { color: rgb(82,61,61); }"
        "#sendAll, #sendFive { color: rgb(82,61,61); border-style: solid; border-color: #DCDFE6;"
        " border-left-width: 1px; border-top-width: 2px; border-right-width: 1px; "
        "border-bottom-width: 1px;"
        " border-radius: 0; }"));
    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* grid = new QWidget(this);
    grid->setObjectName(QStringLiteral("testGrid"));
    grid->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(grid);
    auto* rows = new QGridLayout(grid);
    rows->setContentsMargins(1, 1, 1, 1);
    rows->setSpacing(0);
    rows->setRowMinimumHeight(0, 50);
    rows->setRowStretch(1, 80);
    rows->setRowMinimumHeight(2, 36);
    rows->setRowMinimumHeight(3, 36);

    // Row 0: the mode tabs in table order.
    modes_ = new QListWidget(grid);
    modes_->setObjectName(QStringLiteral("modeTabs"));
    modes_->setFlow(QListView::LeftToRight);
    modes_->setWrapping(false);
    modes_->setFixedHeight(50);
    modes_->setFont(Pixels(modes_, 13));
    modes_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A tab's row is its position in GameModes(); ShowModeMatches relies on this to find the
    // queue. Filled before OnInitialized connects the tabs, so adding items sets off no refresh.
    for (const auto& [name, queue] : LCUAPI::GameModes())
        modes_->addItem(QString::fromStdString(name));
    rows->addWidget(modes_, 0, 0);

    // Row 2: the most played champion; the sample text until the first change.
    often_ = new QLabel(QStringLiteral("常玩英雄: 赫卡里姆"), grid);
    often_->setObjectName(QStringLiteral("oftenPlay"));
    often_->setFont(Pixels(often_, 16));
    rows->addWidget(often_, 2, 0);

    // Row 1: the match list.
    matches_ = new QListWidget(grid);
    matches_->setObjectName(QStringLiteral("matchList"));
    rows->addWidget(matches_, 1, 0);
    // The rows are custom widgets that paint their own selection, so the list's current row is
    // passed on by hand. Row -1, meaning no current item, deselects them all.
    connect(matches_, &QListWidget::currentRowChanged, this, [this](int row) {
        for (int i = 0; i < matches_->count(); ++i)
            if (auto* item =
                    qobject_cast<ListBoxItemRecordInfo*>(matches_->itemWidget(matches_->item(i))))
                item->setIsSelected(i == row);
    });

    // Row 3: the two send buttons, half the width each.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    sendAll_ = new QPushButton(QStringLiteral("发送全部"), grid);
    sendAll_->setObjectName(QStringLiteral("sendAll"));
    sendFive_ = new QPushButton(QStringLiteral("发送5场"), grid);
    sendFive_->setObjectName(QStringLiteral("sendFive"));
    for (QPushButton* b : {sendAll_, sendFive_}) {
        b->setFont(Pixels(b, 15));
        b->setFixedHeight(36);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(b, 1);
    }
    connect(sendAll_, &QPushButton::clicked, this, &RecordInfo::SendAllMatches);
    connect(sendFive_, &QPushButton::clicked, this, &RecordInfo::SendFiveMatches);
    rows->addLayout(buttons, 3, 0);
}

void RecordInfo::OnInitialized() {
    // Until the first deferred ShowModeMatches runs, the list shows the matches of all modes in
    // their stored order.
    listed_ = Infoobject1;
    showListed();
    // The tab chosen first is reported like any later change, after the
    // pop-up has come up.
    const int first = std::clamp(IndexMode, 0, std::max(0, modes_->count() - 1));
    // Connected before setCurrentRow, or the first choice would go unnoticed. The zero timer waits
    // for the event loop, and with this as its context it does not fire once the widget is gone.
    connect(modes_, &QListWidget::currentRowChanged, this,
            [this](int) { QTimer::singleShot(0, this, &RecordInfo::ShowModeMatches); });
    modes_->setCurrentRow(first);
}

void RecordInfo::setOftenPlay(const QString& text) {
    oftenPlay_ = text;
    often_->setText(text);
    emit OftenPlayChanged();
}

// Call this after each change to listed_, as the list does not follow the vector by itself.
void RecordInfo::showListed() {
    matches_->clear();
    for (const Matchobject& m : listed_) {
        auto* item = new QListWidgetItem(matches_);
        // Without a size hint the item would not take its height from the widget; 40 matches the
        // row's fixed height.
        item->setSizeHint(QSize(0, 40));
        // The list takes ownership of the row widget, so the clear() above also disposes of the
        // old rows.
        matches_->setItemWidget(item, new ListBoxItemRecordInfo(m));
    }
}

void RecordInfo::ShowModeMatches() {
    const int p = modes_->currentRow();
    // No tab is current, and std::next must not be given a negative step here.
    if (p < 0) return;
    const auto& modes = LCUAPI::GameModes();
    const std::string queue = std::next(modes.begin(), p)->second;
    listed_ = RecordSummary::OfQueue(Infoobject1, queue);
    // Puts the latest match first, which SendFiveMatches counts on when it takes the front of
    // listed_.
    std::reverse(listed_.begin(), listed_.end());
    showListed();
    if (SelectD) SelectD(p);
    setOftenPlay(RecordSummary::OftenPlay(listed_));
}

void RecordInfo::SendAllMatches() {
    const QString text = RecordSummary::ChatSummary(*PlayerInf, listed_, IsSendHorse);
    LCUAPI::LOL_SendMessage(FID.toStdString(), SumID.toStdString(), text.toStdString());
}

void RecordInfo::SendFiveMatches() {
    // With three matches listed, n is 3; with none, counted is empty and the range below stays
    // valid.
    const std::size_t n = std::min<std::size_t>(listed_.size(), 5);
    const std::vector<Matchobject> counted(listed_.begin(), listed_.begin() + std::ptrdiff_t(n));
    auto phase = MainModel::ThisGameState();
    // During a game the line also goes to the action callback, if one is set. The chat message
    // below is sent in either case.
    if (phase && *phase == "InProgress" && action)
        action(RecordSummary::GameChatLine(*PlayerInf, counted));
    const QString text = RecordSummary::ChatSummary(*PlayerInf, counted, IsSendHorse);
    LCUAPI::LOL_SendMessage(FID.toStdString(), SumID.toStdString(), text.toStdString());
}
