/*
 * Holds the view model's start-up, its way to background work and its access to data shared across
 * the program. The static getters and setters pass through SharedState, so they work without a
 * model instance. The constructor clears old relays, starts client discovery and queues the local
 * data load on the pool. DoState queues one polling pass there, and GamePoller reports back
 * through setGameStateStr and MessageBoxA.
 */
#include "MainModel.h"

#include <QMetaObject>
#include <cstdio>
#include <cstdlib>

#include "GamePoller.h"
#include "Pool.h"
#include "SettingsStore.h"

namespace {

// Test hook, off unless the variable is set: every status write goes to
// stdout as one line, so a test can follow the poller from outside.
bool PrintStatus() {
    // The variable is read once, at the first call; changing it later has no effect. Unset, empty
    // and "0" all mean off.
    static const bool on = [] {
        const char* v = std::getenv("TOLVANE_STATUS_STDOUT");
        return v && *v && std::string_view(v) != "0";
    }();
    return on;
}

}  // namespace

void MainModel::SetViewServices(ViewServices services) {
    SharedState::Get().views = std::move(services);
}
const ViewServices& MainModel::Views() {
    return SharedState::Get().views;
}
void MainModel::SetCaptureService(CaptureService capture) {
    SharedState::Get().capture = std::move(capture);
}
const CaptureService& MainModel::Capture() {
    return SharedState::Get().capture;
}

// The returned pointer shares ownership, so a reader keeps its table even if a setter stores
// another meanwhile. The pointee is const: to change it, build a new object and store that. The
// shared_ptr pairs below work alike.
std::shared_ptr<const PlayerTable> MainModel::PlayerInfo() {
    return SharedState::Get().playerInfo.load();
}
void MainModel::setPlayerInfo(std::shared_ptr<const PlayerTable> v) {
    SharedState::Get().playerInfo.store(std::move(v));
}
std::shared_ptr<const Hero_ListRootobject> MainModel::heroc() {
    return SharedState::Get().heroc.load();
}
void MainModel::setHeroc(std::shared_ptr<const Hero_ListRootobject> v) {
    SharedState::Get().heroc.store(std::move(v));
}
std::shared_ptr<const HeroInfo> MainModel::Select() {
    return SharedState::Get().select.load();
}
void MainModel::setSelect(std::shared_ptr<const HeroInfo> v) {
    SharedState::Get().select.store(std::move(v));
}
std::shared_ptr<const Config> MainModel::config() {
    return SharedState::Get().config.load();
}
void MainModel::setConfig(std::shared_ptr<const Config> v) {
    SharedState::Get().config.store(std::move(v));
}
std::shared_ptr<const Runeobject> MainModel::RunList() {
    return SharedState::Get().runList.load();
}
void MainModel::setRunList(std::shared_ptr<const Runeobject> v) {
    SharedState::Get().runList.store(std::move(v));
}
std::shared_ptr<const summonerskillRootobject> MainModel::Summonerskill() {
    return SharedState::Get().summonerskill.load();
}
void MainModel::setSummonerskill(std::shared_ptr<const summonerskillRootobject> v) {
    SharedState::Get().summonerskill.store(std::move(v));
}
std::shared_ptr<const std::string> MainModel::ThisGameState() {
    return SharedState::Get().thisGameState.load();
}
void MainModel::setThisGameState(std::shared_ptr<const std::string> v) {
    SharedState::Get().thisGameState.store(std::move(v));
}

QObject* MainModel::WindowThis() {
    return SharedState::Get().window();
}
void MainModel::setWindowThis(QObject* window) {
    SharedState::Get().setWindow(window);
}

MainModel::MainModel()
    : poller_(std::make_unique<GamePoller>(*this)),
      settings_(std::make_unique<SettingsStore>(*this)) {
    TeamColor = {QColor::fromRgba(0xFF000000),
                 QColor::fromRgba(0xFFFF0000),
                 QColor::fromRgba(0xFF800080),
                 QColor::fromRgba(0xFF008000),
                 QColor(210, 180, 140, 255),
                 QColor::fromRgba(0xFF0000FF),
                 QColor("#008000"),
                 QColor("#BBFFEE"),
                 QColor("#00BBFF"),
                 QColor("#00AA55")};
    setTest(QStringLiteral("默认的数据内容"));
    setUiSwitchName(QStringLiteral("功能"));

    // Must come before Discover: it ends processes by name and would also end the relay that
    // Discover has just started.
    poller_->EndStaleRelays();
    const bool startedRelay = GamePoller::Discover();
    // The load asks for the champion's picture first thing: the relay must
    // know the client's port by then.
    Pool::Run([this, startedRelay] {
        // This wait can block, so it runs on the pool and not in the constructor. The task holds a
        // plain this: the model must outlive it.
        if (startedRelay) GamePoller::RepeatPortRequest();
        LoadLocalData();
    });
}

// Defined here because deleting the unique_ptr members needs GamePoller and SettingsStore as
// complete types.
MainModel::~MainModel() = default;

void MainModel::InitConfig() {
    settings_->Load();
}
void MainModel::SaveConfig() {
    settings_->Save();
}

void MainModel::DoState(QObject*) {
    Pool::Run([this] { PollGameState(); });
}

// The chosen champion goes to the pass as it is now; a later choice counts
// from the next pass on.
void MainModel::PollGameState() {
    poller_->Pass(Select());
}

void MainModel::MessageBoxA(const QString& text) {
    QObject* window = WindowThis();
    // With no window set yet the message is dropped silently.
    if (!window) return;
    QPointer<QObject> target(window);
    QMetaObject::invokeMethod(
        window,
        [target, text] {
            // Runs later on the window's thread, hence the copied text and the second check.
            // Views() is read then, so the handler installed at that moment shows the message.
            if (target && Views().ShowMessage) Views().ShowMessage(target, text);
        },
        Qt::QueuedConnection);
}

void MainModel::setGameStateStr(const QString& v) {
    if (PrintStatus()) {
        std::printf("GameStateStr: %s\n", v.toUtf8().constData());
        // Piped output is buffered in blocks; without the flush a reader would see the lines late.
        std::fflush(stdout);
    }
    put("GameStateStr", v, &MainModel::GameStateStrChanged);
}
