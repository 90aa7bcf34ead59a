// The main view-model: the properties the main window binds by name and the
// commands behind them. The polling pass (GamePoller), the settings file
// (SettingsStore) and the process-wide state (SharedState) have classes of
// their own; the static accessors here read and write that state.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "SharedState.h"
#include "ViewServices.h"
#include "link/records/ReferenceTables.h"
#include "link/records/Settings.h"

class GamePoller;
class OneShotTimer;
class SettingsStore;
class RecordBoard;
class PlayerCard;
struct PlayerInfoobject;

class MainModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Test READ Test WRITE setTest NOTIFY TestChanged)
    // The root panel's fill as text ("url(...) Clamp Fill"); empty: none.
    Q_PROPERTY(QString Background READ Background WRITE setBackground NOTIFY BackgroundChanged)
    Q_PROPERTY(bool IsDrawSOLO READ IsDrawSOLO WRITE setIsDrawSOLO NOTIFY IsDrawSOLOChanged)
    Q_PROPERTY(bool IsSendHorse READ IsSendHorse WRITE setIsSendHorse NOTIFY IsSendHorseChanged)
    // The record board's card container.
    Q_PROPERTY(QObject* Items READ Items WRITE setItems NOTIFY ItemsChanged)
    Q_PROPERTY(
        QList<HeroInfo> ItemsClone READ ItemsClone WRITE setItemsClone NOTIFY ItemsCloneChanged)
    Q_PROPERTY(QImage Headimg READ Headimg WRITE setHeadimg NOTIFY HeadimgChanged)
    Q_PROPERTY(
        QString GameStateStr READ GameStateStr WRITE setGameStateStr NOTIFY GameStateStrChanged)
    Q_PROPERTY(
        QString UiSwitchName READ UiSwitchName WRITE setUiSwitchName NOTIFY UiSwitchNameChanged)
    Q_PROPERTY(QString UiSwitchDescribe READ UiSwitchDescribe WRITE setUiSwitchDescribe NOTIFY
                   UiSwitchDescribeChanged)
    Q_PROPERTY(bool UiSwitch READ UiSwitch WRITE setUiSwitch NOTIFY UiSwitchChanged)
    // No ID: none.
    Q_PROPERTY(HeroInfo CurrentHero READ CurrentHero WRITE setCurrentHero NOTIFY CurrentHeroChanged)
    Q_PROPERTY(bool IsReadyCheck READ IsReadyCheck WRITE setIsReadyCheck NOTIFY IsReadyCheckChanged)
    Q_PROPERTY(
        bool IsChampSelect READ IsChampSelect WRITE setIsChampSelect NOTIFY IsChampSelectChanged)
    Q_PROPERTY(bool IsDrawBackground READ IsDrawBackground WRITE setIsDrawBackground NOTIFY
                   IsDrawBackgroundChanged)

  public:
    MainModel();
    ~MainModel() override;

    static void SetViewServices(ViewServices services);
    static const ViewServices& Views();
    static void SetCaptureService(CaptureService capture);
    static const CaptureService& Capture();

    // ---- bound properties: readable and settable from any thread ----
    QString Test() const { return get<QString>("Test"); }
    void setTest(const QString& v) { put("Test", v, &MainModel::TestChanged); }
    QString Background() const { return get<QString>("Background"); }
    void setBackground(const QString& v) { put("Background", v, &MainModel::BackgroundChanged); }
    bool IsDrawSOLO() const { return get<bool>("IsDrawSOLO"); }
    void setIsDrawSOLO(bool v) { put("IsDrawSOLO", v, &MainModel::IsDrawSOLOChanged); }
    bool IsSendHorse() const { return get<bool>("IsSendHorse"); }
    void setIsSendHorse(bool v) { put("IsSendHorse", v, &MainModel::IsSendHorseChanged); }
    QObject* Items() const { return get<QObject*>("Items"); }
    void setItems(QObject* v) { put("Items", v, &MainModel::ItemsChanged); }
    QList<HeroInfo> ItemsClone() const { return get<QList<HeroInfo>>("ItemsClone"); }
    void setItemsClone(const QList<HeroInfo>& v) {
        put("ItemsClone", v, &MainModel::ItemsCloneChanged);
    }
    QImage Headimg() const { return get<QImage>("Headimg"); }
    void setHeadimg(const QImage& v) { put("Headimg", v, &MainModel::HeadimgChanged); }
    QString GameStateStr() const { return get<QString>("GameStateStr"); }
    void setGameStateStr(const QString& v);
    QString UiSwitchName() const { return get<QString>("UiSwitchName"); }
    void setUiSwitchName(const QString& v) {
        put("UiSwitchName", v, &MainModel::UiSwitchNameChanged);
    }
    QString UiSwitchDescribe() const { return get<QString>("UiSwitchDescribe"); }
    void setUiSwitchDescribe(const QString& v) {
        put("UiSwitchDescribe", v, &MainModel::UiSwitchDescribeChanged);
    }
    bool UiSwitch() const { return get<bool>("UiSwitch"); }
    void setUiSwitch(bool v) { put("UiSwitch", v, &MainModel::UiSwitchChanged); }
    HeroInfo CurrentHero() const { return get<HeroInfo>("CurrentHero"); }
    void setCurrentHero(const HeroInfo& v) {
        put("CurrentHero", v, &MainModel::CurrentHeroChanged);
    }
    bool IsReadyCheck() const { return get<bool>("IsReadyCheck"); }
    void setIsReadyCheck(bool v) { put("IsReadyCheck", v, &MainModel::IsReadyCheckChanged); }
    bool IsChampSelect() const { return get<bool>("IsChampSelect"); }
    void setIsChampSelect(bool v) { put("IsChampSelect", v, &MainModel::IsChampSelectChanged); }
    bool IsDrawBackground() const { return get<bool>("IsDrawBackground"); }
    void setIsDrawBackground(bool v) {
        put("IsDrawBackground", v, &MainModel::IsDrawBackgroundChanged);
    }

    // ---- process-wide state (SharedState): each value is replaced whole
    // and published atomically; readers get the current one (null: none) ----
    static std::shared_ptr<const PlayerTable> PlayerInfo();
    static void setPlayerInfo(std::shared_ptr<const PlayerTable> value);
    static std::shared_ptr<const Hero_ListRootobject> heroc();
    static void setHeroc(std::shared_ptr<const Hero_ListRootobject> value);
    static std::shared_ptr<const HeroInfo> Select();
    static void setSelect(std::shared_ptr<const HeroInfo> value);
    static std::shared_ptr<const Config> config();
    static void setConfig(std::shared_ptr<const Config> value);
    static std::shared_ptr<const Runeobject> RunList();
    static void setRunList(std::shared_ptr<const Runeobject> value);
    static std::shared_ptr<const summonerskillRootobject> Summonerskill();
    static void setSummonerskill(std::shared_ptr<const summonerskillRootobject> value);
    static std::shared_ptr<const std::string> ThisGameState();
    static void setThisGameState(std::shared_ptr<const std::string> value);
    static QObject* WindowThis();
    static void setWindowThis(QObject* window);

    // ---- instance fields ----
    std::atomic<bool> Isrestart{true};
    std::atomic<bool> RecordQuery{true};
    // The player pop-up opened last.
    QPointer<QObject> popup;
    QList<QColor> TeamColor;
    // The timer that drives the polling passes; each pass re-arms it.
    std::weak_ptr<OneShotTimer> pollTimer;

    // ---- toasts ----
    void MessageBoxA(const QString& text);

    // ---- start-up load and settings ----
    void LoadLocalData();
    void InitConfig();
    void SaveConfig();

    // ---- polling ----
    Q_INVOKABLE void DoState(QObject* state);
    void PollGameState();

    // ---- record board (RecordQuery.cpp) ----
    Q_INVOKABLE void RecordQueryClick();
    // Sorts and colours a query's players and fills the board with them.
    void RecordQueryFunc(const lol::OrderedMap<std::string, PlayerInfoobject>& result);
    void CreatePopup(const std::shared_ptr<PlayerInfoobject>& player, int IndexMode,
                     std::function<void(int)> SelectD);
    // Finds the board in root's tree and shows the placeholder cards.
    void bind(QObject* root);
    void ItemClose(int index);
    void ItemClear();
    // Re-rates and re-orders every card for the mode at position p of GameModes.
    void FilterRecordsByMode(int p);
    // Hides the pop-up and, a second later, types text into the game's chat.
    void SendToGameChat(const QString& text);
    // The board bind found.
    RecordBoard* Board() const;

    // ---- window commands ----
    Q_INVOKABLE void SwitchUI();
    Q_INVOKABLE void CShooting();
    Q_INVOKABLE void SupportAuthor();
    Q_INVOKABLE void About();
    Q_INVOKABLE void AutomaticBP();
    void SetHeadImg(const QString& path);

  signals:
    void TestChanged();
    void BackgroundChanged();
    void IsDrawSOLOChanged();
    void IsSendHorseChanged();
    void ItemsChanged();
    void ItemsCloneChanged();
    void HeadimgChanged();
    void GameStateStrChanged();
    void UiSwitchNameChanged();
    void UiSwitchDescribeChanged();
    void UiSwitchChanged();
    void CurrentHeroChanged();
    void IsReadyCheckChanged();
    void IsChampSelectChanged();
    void IsDrawBackgroundChanged();

  private:
    template <class T>
    T get(const char* name) const {
        QMutexLocker lock(&storeMutex_);
        auto it = store_.constFind(name);
        return it == store_.constEnd() ? T{} : it->value<T>();
    }
    template <class T>
    void put(const char* name, const T& value, void (MainModel::*changed)()) {
        {
            QMutexLocker lock(&storeMutex_);
            QVariant v = QVariant::fromValue(value);
            auto it = store_.find(name);
            if (it != store_.end() && *it == v) return;
            store_.insert(name, v);
        }
        emit(this->*changed)();
    }

    void ResolveCurrentHero();
    void LoadSelectedHeadImage(const QString& path);
    std::optional<std::string> ReadResourceText(const char* address);

    // The record board found by bind, and the mode index of the last result.
    QPointer<QObject> boardObject_;
    RecordBoard* board_ = nullptr;
    std::shared_ptr<std::atomic<int>> indexMode_ = std::make_shared<std::atomic<int>>(0);

    mutable QMutex storeMutex_;
    QHash<QByteArray, QVariant> store_;

    std::unique_ptr<GamePoller> poller_;
    std::unique_ptr<SettingsStore> settings_;
};
