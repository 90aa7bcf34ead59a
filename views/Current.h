// The champion panel: one champion's picture, a button per lane position
// and the rune builds of the web statistics for it, best win rate first.
// Fetches run on the pool; only the newest one fills the panel.
#pragma once

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/records/ReferenceTables.h"
#include "link/records/WebStats.h"

class CurrentCardItem;
class QTabWidget;
class QVBoxLayout;
class QHBoxLayout;
class QScrollArea;
namespace CPF_ElementUI {
class ElButton;
}
namespace Styles {
class PictureBox;
}

class Current : public QWidget {
    Q_OBJECT
    Q_PROPERTY(HeroInfo Hero READ Hero WRITE setHero NOTIFY HeroChanged)
    Q_PROPERTY(QImage Headimg READ Headimg WRITE setHeadimg NOTIFY HeadimgChanged)

  public:
    // One build as the panel keeps it.
    struct RuneEntry {
        float winRate = 0;
        std::string text;      // the entry text a row reads
        std::string position;  // Chinese position name
    };
    // What one fetch found; after the fetch hands it over, only the UI
    // thread touches it.
    struct FetchState {
        std::uint64_t generation = 0;
        std::string buildId;
        std::vector<std::string> keys;
        std::vector<RuneEntry> entries;
    };

    explicit Current(QWidget* parent = nullptr);
    ~Current() override;

    // The model whose ItemsClone the panel's picker lists.
    void setDataContext(QObject* model) { model_ = model; }

    HeroInfo Hero() const { return hero_; }
    // A champion (one with an ID) starts a fetch; none changes nothing.
    void setHero(const HeroInfo& hero);
    QImage Headimg() const { return headimg_; }
    void setHeadimg(const QImage& image);
    // The position buttons now shown.
    QList<CPF_ElementUI::ElButton*> TypeChildren() const;

    // The champion whose builds are fetched or shown.
    static std::shared_ptr<const HeroInfo> Select();
    static void setSelect(std::shared_ptr<const HeroInfo> hero);

    // The picker popup opened last.
    QPointer<QWidget> popup;

    void SetHero(const std::optional<HeroInfo>& hero);
    // Loads the client's picture at path in the background.
    void SetHeadImg(const QString& path);
    void OpenHeroPicker(QWidget* sender);

    QScrollArea* runeList() const { return runeList_; }
    QList<CurrentCardItem*> rows() const;
    Styles::PictureBox* avatarPicture() const { return avatarPicture_; }
    QWidget* avatar() const { return avatar_; }
    QTabWidget* tabs() const { return tabs_; }

    // ---- the fetch, without the panel ----
    // Fetches every build of alias from site; none when the summary does
    // not read. Raises std::exception on any other fault of the answers.
    static std::shared_ptr<FetchState> FetchRunePages(const std::string& site,
                                                      const std::string& alias);
    // The entry text of one build.
    static std::string EntryText(const Build& build);
    // Shortest text that reads back as the same float, locale's separator;
    // "∞", "-∞" or "NaN" when not finite.
    static std::string RateText(float value);
    // Stable, highest first; infinity first, not-a-number last.
    static void SortByWinRate(std::vector<RuneEntry>& entries);

  signals:
    void HeroChanged();
    void HeadimgChanged();
    // A fetch has ended (filled, empty or failed) and is the newest one.
    void FetchEnded();

  protected:
    virtual void InitializeComponent();

  private:
    struct Mailbox;
    void LoadRunePages(std::uint64_t generation, const HeroInfo& hero);
    void LoadHeadImage(std::uint64_t generation, const std::string& path);
    void ClearRuneList();
    void FillRuneList(const std::shared_ptr<FetchState>& state);
    void FilterRuneList(const std::shared_ptr<FetchState>& state, QWidget* button);
    void addRow(const RuneEntry& entry);
    void removeRows();
    void SlideTabContent(QWidget* leaving, QWidget* entering);

    QObject* model_ = nullptr;
    HeroInfo hero_;
    QImage headimg_;
    std::shared_ptr<Mailbox> mailbox_;
    std::atomic<std::uint64_t> fetches_{0};
    QTabWidget* tabs_ = nullptr;
    QWidget* avatar_ = nullptr;
    Styles::PictureBox* avatarPicture_ = nullptr;
    QWidget* typeRow_ = nullptr;
    QHBoxLayout* typeLayout_ = nullptr;
    QScrollArea* runeList_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    int previousTab_ = 0;
};
