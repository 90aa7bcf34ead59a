/*
 * Fetches a portrait and rune builds for the chosen champion and shows the builds as rows that
 * position buttons can filter. SetHero takes a new number from fetches_ and starts two pool jobs,
 * whose results come back through the Mailbox to the panel's thread and are dropped if a newer
 * number exists. The rune job turns the site's JSON into a FetchState, which FillRuneList sorts,
 * prunes and draws, and which the buttons then share. Pool jobs touch no widgets, and the selected
 * champion sits in one atomic pointer.
 */
#include "Current.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLocale>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <stdexcept>

#include "AvatarBorder.h"
#include "CurrentCardItem.h"
#include "MainModel.h"
#include "PickerPopup.h"
#include "Pool.h"
#include "SelectHero.h"
#include "WebOrigins.h"
#include "link/LCUAPI.h"
#include "link/LOL_HTTP.h"
#include "link/LOL_JSON.h"
#include "model/Binding.h"
#include "styled/ElButton.h"
#include "styled/PictureBox.h"
#include "styled/Styles.h"

using CPF_ElementUI::ElButton;

namespace {

// One selection for the whole process, shared by every panel. Readers get their own reference to
// an immutable HeroInfo, so a later store cannot change or free what they hold.
std::atomic<std::shared_ptr<const HeroInfo>> g_select;

// A failing log must not throw out of a pool job or stop FillRuneList halfway, so exceptions end
// here.
void LogQuietly(const std::string& line) {
    try {
        LOL_JSON::Log(line);
    } catch (...) {
    }
}

// A value from the site or the table goes into one path segment or query
// value and nowhere else.
std::string Segment(const std::string& text) {
    // Slashes and other reserved characters are encoded too: "a/b" becomes "a%2Fb" and cannot add
    // a path level.
    return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

std::string Join(const std::vector<std::int32_t>& ids) {
    std::string out;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(ids[i]);
    }
    return out;
}

// Returns a reference into the optional itself, so the caller must keep that optional alive while
// using the result. An empty one throws with the given text, which LoadRunePages logs.
template <class T>
const T& Need(const std::optional<T>& value, const char* what) {
    if (!value) throw std::runtime_error(what);
    return *value;
}

}  // namespace

// Results of pool jobs reach the panel through here; once the panel is
// gone nothing is posted to it.
struct Current::Mailbox {
    // Held across both the null check and the posting, so the destructor, which takes the same
    // lock, cannot finish between them. Jobs already queued when the panel dies are discarded by
    // Qt along with their target.
    std::mutex mutex;
    Current* panel = nullptr;

    void post(std::function<void(Current*)> job) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!panel) return;
        Current* target = panel;
        QMetaObject::invokeMethod(
            target, [target, job = std::move(job)] { job(target); }, Qt::QueuedConnection);
    }
};

// The mailbox is shared because pool jobs keep their own reference and may outlive the panel.
Current::Current(QWidget* parent) : QWidget(parent), mailbox_(std::make_shared<Mailbox>()) {
    mailbox_->panel = this;
    setObjectName(QStringLiteral("Current"));
    // The list's fixed height may pass the window's bottom edge; it is cut
    // there rather than growing the window.
    setMinimumSize(1, 1);
    InitializeComponent();
}

Current::~Current() {
    std::lock_guard<std::mutex> lock(mailbox_->mutex);
    mailbox_->panel = nullptr;
}

std::shared_ptr<const HeroInfo> Current::Select() {
    return g_select.load();
}
void Current::setSelect(std::shared_ptr<const HeroInfo> hero) {
    g_select.store(std::move(hero));
}

void Current::InitializeComponent() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("currentTabs"));
    outer->addWidget(tabs_);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("currentContent"));
    auto* a = new QVBoxLayout(content);
    a->setContentsMargins(0, 0, 0, 0);
    a->setSpacing(0);
    auto* b = new QVBoxLayout;
    b->setContentsMargins(0, 0, 0, 0);
    b->setSpacing(0);
    a->addLayout(b);

    avatar_ = new AvatarBorder(nullptr, [this](QWidget* sender) { OpenHeroPicker(sender); });
    avatar_->setObjectName(QStringLiteral("currentAvatar"));
    // The picture fills 96 of the 100 pixels from offset 2, leaving the 2-pixel border visible
    // around it. It ignores the mouse so that double-clicks reach the border beneath.
    avatarPicture_ = new Styles::PictureBox(avatar_);
    avatarPicture_->setObjectName(QStringLiteral("currentAvatarPicture"));
    avatarPicture_->setShape(Styles::PictureBox::Shape::Ellipse);
    avatarPicture_->setGeometry(2, 2, 96, 96);
    avatarPicture_->setAttribute(Qt::WA_TransparentForMouseEvents);
    avatarPicture_->setFill(QStringLiteral("url(res://Tolvane/images/a123654d.png) Clamp Fill"));
    b->addWidget(avatar_, 0, Qt::AlignHCenter);

    typeRow_ = new QWidget;
    typeRow_->setObjectName(QStringLiteral("positionRow"));
    typeLayout_ = new QHBoxLayout(typeRow_);
    typeLayout_->setContentsMargins(0, 0, 10, 10);
    typeLayout_->setSpacing(0);
    // This stretch stays the last item: FillRuneList inserts buttons at count() - 1, just before
    // it, so they keep the order of the keys.
    typeLayout_->addStretch(1);
    b->addWidget(typeRow_);

    runeList_ = new QScrollArea;
    runeList_->setObjectName(QStringLiteral("RuneList"));
    runeList_->setFixedHeight(520);
    runeList_->setWidgetResizable(true);
    runeList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    runeList_->setFrameShape(QFrame::NoFrame);
    auto* rows = new QWidget;
    rows->setObjectName(QStringLiteral("RuneListRows"));
    rowsLayout_ = new QVBoxLayout(rows);
    rowsLayout_->setContentsMargins(0, 10, 0, 0);
    rowsLayout_->setSpacing(10);
    // The trailing stretch packs short lists at the top, and addRow relies on it being last.
    rowsLayout_->addStretch(1);
    runeList_->setWidget(rows);
    a->addWidget(runeList_);
    a->addStretch(1);

    tabs_->addTab(content, QStringLiteral("OP.GG符文"));
    // Connected after the first tab is added, so that tab appears without sliding.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        SlideTabContent(tabs_->widget(previousTab_), tabs_->widget(index));
        previousTab_ = index;
    });
}

// Moves both pages left together over 200 ms. With pages 400 wide, the leaving one goes from 0 to
// -400 and the entering one from 400 to 0. The tab widget has hidden the old page by now, so it is
// shown again for the slide and hidden at the end.
void Current::SlideTabContent(QWidget* leaving, QWidget* entering) {
    const QEasingCurve ease(QEasingCurve::OutQuad);
    if (leaving && leaving != entering) {
        leaving->show();
        leaving->raise();
        auto* out = new QPropertyAnimation(leaving, "pos", leaving);
        out->setDuration(200);
        out->setEasingCurve(ease);
        out->setStartValue(QPoint(0, leaving->y()));
        out->setEndValue(QPoint(-leaving->width(), leaving->y()));
        connect(out, &QPropertyAnimation::finished, leaving, [leaving] { leaving->hide(); });
        out->start(QAbstractAnimation::DeleteWhenStopped);
    }
    if (entering) {
        entering->show();
        auto* in = new QPropertyAnimation(entering, "pos", entering);
        in->setDuration(200);
        in->setEasingCurve(ease);
        in->setStartValue(QPoint(entering->width(), entering->y()));
        in->setEndValue(QPoint(0, entering->y()));
        in->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

// A hero whose ID tests false is still stored and announced, but starts no fetch and leaves the
// shared selection as it was.
void Current::setHero(const HeroInfo& hero) {
    hero_ = hero;
    emit HeroChanged();
    // Every champion set, the same one again too, fetches afresh.
    if (hero.ID) SetHero(hero);
}

void Current::setHeadimg(const QImage& image) {
    headimg_ = image;
    avatarPicture_->setPicture(image);
    emit HeadimgChanged();
}

QList<ElButton*> Current::TypeChildren() const {
    return typeRow_->findChildren<ElButton*>(QString(), Qt::FindDirectChildrenOnly);
}

// The stretch item has no widget, so the cast gives null and skips it. The returned list is a
// copy, which lets removeRows delete rows while walking it.
QList<CurrentCardItem*> Current::rows() const {
    QList<CurrentCardItem*> out;
    for (int i = 0; i < rowsLayout_->count(); ++i)
        if (auto* row = qobject_cast<CurrentCardItem*>(rowsLayout_->itemAt(i)->widget()))
            out.append(row);
    return out;
}

// The picker's choice goes straight to SetHero, the same path setHero uses for its fetch. Without
// a sender the popup is placed over the avatar.
void Current::OpenHeroPicker(QWidget* sender) {
    auto* box = new PickerPopup(this);
    auto* picker = new SelectHero;
    picker->setFixedSize(200, 300);
    if (model_) Binding::Bind(picker, "ItemsClone", model_, "ItemsClone");
    picker->setCallBack([this](const std::optional<HeroInfo>& hero) { SetHero(hero); });
    box->layout()->addWidget(picker);
    popup = box;
    Styles::ApplyPopupSheets(box);
    box->ShowOver(sender ? sender : avatar_);
}

// An empty choice only clears the selection; the rows on show stay and the counter does not move.
// Otherwise the counter must rise before either load starts, because SetHeadImg reads it back. If
// champion A gets 1 and B then gets 2, A's late answers compare 1 with 2 and are dropped.
void Current::SetHero(const std::optional<HeroInfo>& hero) {
    setSelect(hero ? std::make_shared<const HeroInfo>(*hero) : nullptr);
    if (!hero) return;
    const std::uint64_t generation = ++fetches_;
    SetHeadImg(QString::fromStdString(hero->squarePortraitPath.value_or("")));
    LoadRunePages(generation, *hero);
}

void Current::SetHeadImg(const QString& path) {
    LoadHeadImage(fetches_.load(), path.toStdString());
}

// Download and decoding both run in the pool, using QImage because it can be used outside the GUI
// thread. An answer that does not decode leaves the current picture in place.
void Current::LoadHeadImage(std::uint64_t generation, const std::string& path) {
    std::shared_ptr<Mailbox> mailbox = mailbox_;
    Pool::Run([mailbox, generation, path] {
        const LOL_HTTP::HttpResult result = LOL_HTTP::LOL_GET(path);
        // Short answers are the client's error texts, not pictures.
        if (result.bytes.size() <= 50) return;
        const QImage image = QImage::fromData(result.bytes.data(), int(result.bytes.size()));
        if (image.isNull()) return;
        mailbox->post([generation, image](Current* panel) {
            // A picture of a champion chosen before the newest is dropped.
            if (panel->fetches_.load() == generation) panel->setHeadimg(image);
        });
    });
}

void Current::LoadRunePages(std::uint64_t generation, const HeroInfo& hero) {
    std::shared_ptr<Mailbox> mailbox = mailbox_;
    // Posted before the pool job starts, so the queue delivers this clearing ahead of the same
    // fetch's fill.
    mailbox->post([generation](Current* panel) {
        if (panel->fetches_.load() == generation) panel->ClearRuneList();
    });
    // Origin and alias are copied here, so the job does not depend on the caller's hero reference.
    const std::string site = WebOrigins::StatsOrigin();
    const std::string alias = hero.alias.value_or("");
    Pool::Run([mailbox, generation, site, alias] {
        std::shared_ptr<FetchState> state;
        try {
            state = FetchRunePages(site, alias);
        } catch (const std::exception& e) {
            LogQuietly(std::string(e.what()) + "-Current::LoadRunePages(" + alias + ")");
        }
        if (state) state->generation = generation;
        mailbox->post([generation, state](Current* panel) {
            // Only the newest fetch fills the panel.
            if (panel->fetches_.load() != generation) return;
            // A failed fetch leaves state null: the list stays empty, but FetchEnded is still
            // emitted so that listeners see the end.
            if (state) panel->FillRuneList(state);
            emit panel->FetchEnded();
        });
    });
}

// Runs on a pool thread and returns null if the summary cannot be read. A missing required field
// throws and drops the whole state, so a partly read answer never reaches the panel.
std::shared_ptr<Current::FetchState> Current::FetchRunePages(const std::string& site,
                                                             const std::string& alias) {
    auto state = std::make_shared<FetchState>();
    const std::string champions = LOL_HTTP::HTTP_GET(site + "/champions").text;
    // The build id is part of every runes.json address below, so this page has to be fetched
    // first.
    state->buildId = LCUAPI::GetValue(champions, "\"buildId\":\"", "\",\"assetPre");
    const auto summary = LOL_JSON::ToJson<summaries>(
        LOL_HTTP::HTTP_GET(site + "/api/champions/ranked/" + Segment(alias) + "/summaries").text);
    if (!summary) return nullptr;

    const Data& data = Need(summary->Data, "概要中没有data");
    const QLocale locale;
    for (const Position& position : Need(data.Positions, "概要中没有positions"))
        state->keys.push_back(
            locale.toLower(QString::fromStdString(Need(position.Name, "位置没有name")))
                .toStdString());

    // One request per position, made one after another; their builds all go into a single list,
    // each tagged with its position.
    for (const std::string& key : state->keys) {
        const std::string url =
            site + "/_next/data/" + Segment(state->buildId) + "/champions/" + Segment(alias) + "/" +
            Segment(key) + "/runes.json?champion=" + Segment(alias) + "&position=" + Segment(key);
        // Kept in a named local because root and pages are references into it throughout the loops
        // below.
        const auto answer = LOL_JSON::ToJson<Runes_Rootobject>(LOL_HTTP::HTTP_GET(url).text);
        const Runes_Rootobject& root = Need(answer, "符文页数据读取失败");
        const auto& pages =
            Need(Need(Need(root.pageProps, "没有pageProps").data, "没有data").rune_pages,
                 "没有rune_pages");
        const std::string position = LOL_JSON::ToPos(key);
        for (const Rune_Pages& page : pages) {
            for (const Build& build : Need(page.builds, "符文页没有builds")) {
                // Kept as a number for sorting, while EntryText holds the same rate as text.
                // Division is in float, so zero plays give NaN or infinity rather than trapping.
                const float winRate = float(build.win) / float(build.play) * 100.0f;
                state->entries.push_back({winRate, EntryText(build), position});
            }
        }
    }
    return state;
}

// Gives the shortest digits that read back as the same float, with the locale's decimal separator:
// 52.5 becomes "52,5" where that is a comma. NaN and infinities are handled first, since to_chars
// would spell them differently.
std::string Current::RateText(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "∞" : "-∞";
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    const std::string separator = QLocale().decimalPoint().toStdString();
    if (const auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, separator);
    return text;
}

// Packs a build into the one string a row receives: page and runes, second page and runes, shards,
// then win and pick rate in percent. Pages 1 and 2 with runes 11,12 and 21, shards 31,32, 30 wins
// in 40 plays and a pick rate of 0.125 give "1,11,12&2,21&31,32$75$12.5" where the separator is a
// point.
std::string Current::EntryText(const Build& build) {
    const auto& primary = Need(build.primary_rune_ids, "没有primary_rune_ids");
    const auto& secondary = Need(build.secondary_rune_ids, "没有secondary_rune_ids");
    const auto& shards = Need(build.stat_mod_ids, "没有stat_mod_ids");
    const float winRate = float(build.win) / float(build.play) * 100.0f;
    const float pickRate = 100.0f * build.pick_rate;
    return std::to_string(build.primary_page_id) + "," + Join(primary) + "&" +
           std::to_string(build.secondary_page_id) + "," + Join(secondary) + "&" + Join(shards) +
           "$" + RateText(winRate) + "$" + RateText(pickRate);
}

// Highest rate first, with NaN at the end: 50, NaN, 60 becomes 60, 50, NaN. The explicit NaN tests
// keep the ordering consistent, as stable_sort requires, and equal rates keep the site's order.
void Current::SortByWinRate(std::vector<RuneEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const RuneEntry& a, const RuneEntry& b) {
        if (std::isnan(a.winRate)) return false;
        if (std::isnan(b.winRate)) return true;
        return a.winRate > b.winRate;
    });
}

void Current::removeRows() {
    for (CurrentCardItem* row : rows()) {
        rowsLayout_->removeWidget(row);
        delete row;
    }
}

// Also removes the position buttons, and with them the FetchState references held by their click
// handlers.
void Current::ClearRuneList() {
    removeRows();
    for (ElButton* button : TypeChildren()) {
        typeLayout_->removeWidget(button);
        delete button;
    }
}

// Inserts before the trailing stretch, so rows appear in call order. The name comes from the
// shared selection at this moment, not from the fetch, and is empty when nothing is selected.
void Current::addRow(const RuneEntry& entry) {
    auto* row = new CurrentCardItem;
    row->setFixedHeight(60);
    row->CurrentStr = entry.text;
    const auto champion = Select();
    row->name = champion ? champion->name.value_or("") : "";
    row->setPoint(QString::fromStdString(entry.position));
    rowsLayout_->insertWidget(rowsLayout_->count() - 1, row);
    row->Initialize();
}

// Adds buttons without removing old ones, relying on the ClearRuneList posted earlier by the same
// fetch. Sorting and pruning change the shared state itself, so later filtering needs neither
// again.
void Current::FillRuneList(const std::shared_ptr<FetchState>& state) {
    removeRows();
    SortByWinRate(state->entries);
    // A build the row cannot show faithfully is left out, once per fetch.
    const auto table = MainModel::RunList();
    std::erase_if(state->entries, [&](const RuneEntry& entry) {
        const auto problem = CurrentCardItem::Problem(entry.text, table.get());
        if (problem) LogQuietly("跳过符文配置(" + entry.text + "," + *problem + "):FillRuneList");
        return problem.has_value();
    });
    for (const std::string& key : state->keys) {
        auto* button = new ElButton(QString::fromStdString(LOL_JSON::ToPos(key)));
        button->setFixedSize(50, 30);
        button->setProperty("Tag", QString::fromStdString(key));
        // The handler's copy of the shared pointer keeps the entries alive for filtering until the
        // button is deleted.
        connect(button, &QAbstractButton::clicked, this,
                [this, state, button] { FilterRuneList(state, button); });
        typeLayout_->insertWidget(typeLayout_->count() - 1, button);
    }
    for (const RuneEntry& entry : state->entries) addRow(entry);
}

// Rebuilds the rows from the stored entries without a new request. The button's Tag holds the raw
// key, and ToPos maps it just as it did when the entries were tagged, so the two compare equal.
// The buttons stay, including the one whose click is being handled.
void Current::FilterRuneList(const std::shared_ptr<FetchState>& state, QWidget* button) {
    removeRows();
    const std::string position = LOL_JSON::ToPos(button->property("Tag").toString().toStdString());
    for (const RuneEntry& entry : state->entries)
        if (entry.position == position) addRow(entry);
}
