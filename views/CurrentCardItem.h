// One row of the champion panel's rune-build list: the build's eleven rune
// icons with their tooltips, its win and pick rates, the lane position and
// "应用", which writes the build into the client as a new rune page.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/records/ReferenceTables.h"
#include "link/records/Summoner.h"

namespace CPF_ElementUI {
class ElButton;
}
namespace Styles {
class PictureBox;
}
class QLabel;

class CurrentCardItem : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString point READ point WRITE setPoint NOTIFY pointChanged)
    Q_PROPERTY(QList<Rune_5001> ItemCurrent READ ItemCurrent WRITE setItemCurrent NOTIFY
                   ItemCurrentChanged)

  public:
    explicit CurrentCardItem(QWidget* parent = nullptr);

    // ---- set by the panel before Initialize ----
    std::string CurrentStr;
    std::string name;

    QString point() const { return point_; }
    void setPoint(const QString& value);
    QList<Rune_5001> ItemCurrent() const { return itemCurrent_; }
    void setItemCurrent(const QList<Rune_5001>& items);

    // Fills ItemCurrent from CurrentStr; runs once.
    void Initialize();
    // Starts writing the build into the client and returns at once.
    void ApplyRunePage();

    // ---- the row's parts, for its host and its tests ----
    static constexpr int kSlots = 11;
    // The exact gap before most slots.
    static constexpr double kSlotGap = 10.9921875;
    struct Slot {
        int size;
        double leftMargin;
        const char* initialFile;
    };
    static const std::array<Slot, kSlots>& Slots();
    Styles::PictureBox* slot(int k) const { return slots_[std::size_t(k)]; }
    // The slot's left edge inside the row, exactly.
    double slotLeft(int k) const;
    QLabel* winRateLabel() const { return winRate_; }
    QLabel* pickRateLabel() const { return pickRate_; }
    QLabel* pointLabel() const { return pointLabel_; }
    CPF_ElementUI::ElButton* applyButton() const { return apply_; }
    // The border's colour while hovered; invalid when no border shows.
    QColor borderFill() const;

    // ---- the entry text ----
    // The pieces of the three id groups in order ("every piece counts").
    static std::vector<std::string> IdList(std::string_view entry);
    // The "$" parts of an entry.
    static std::vector<std::string> Parts(std::string_view entry);
    // Why a row cannot show entry faithfully (not the 5-3-3 shape, a rune
    // the table lacks, no rate parts); none when it can.
    static std::optional<std::string> Problem(std::string_view entry, const Runeobject* table);
    // The 13 display items of entry, looked up in table.
    static QList<Rune_5001> MakeItems(std::string_view entry, const Runeobject* table);
    // page with the build of entry written into it; none when the entry's ids
    // do not read (fewer than three groups or six ids, a piece that is no
    // 32-bit integer).
    static std::optional<CurrentObject> WriteBuild(CurrentObject page, std::string_view entry,
                                                   std::string_view championName);
    // Reads the client's current page and posts the build as a new page;
    // false when nothing was written. Blocking.
    static bool ApplyBuild(const std::string& entry, const std::string& championName);

    // ---- converters of the bound values ----
    static QString PictureOf(const QList<Rune_5001>& items, int k);
    static QString TooltipOf(const QList<Rune_5001>& items, int k);
    static QString WinRateOf(const QList<Rune_5001>& items);
    static QString PickRateOf(const QList<Rune_5001>& items);
    // A rate part as shown: unchanged, except an infinite or not-a-number
    // one, which shows as "—".
    static QString ShownRate(const std::string& part);
    // The initial picture of slot k.
    static QString InitialPicture(int k);

  signals:
    void pointChanged();
    void ItemCurrentChanged();

  protected:
    virtual void InitializeComponent();
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    void layoutRow();

    QString point_;
    QList<Rune_5001> itemCurrent_;
    bool initialized_ = false;
    bool hovered_ = false;
    std::array<Styles::PictureBox*, kSlots> slots_{};
    QWidget* rates_ = nullptr;
    QLabel* winRate_ = nullptr;
    QLabel* pickRate_ = nullptr;
    QLabel* pointLabel_ = nullptr;
    CPF_ElementUI::ElButton* apply_ = nullptr;
};
