#include "MainModel.h"

#include <QMetaObject>
#include <cstdio>
#include <cstdlib>

#include "Pool.h"
#include "link/LCUAPI.h"
#include "link/LOL_JSON.h"
#include "link/platform/Win32Api.h"

namespace {

ViewServices g_views;
CaptureService g_capture;

std::atomic<std::shared_ptr<const PlayerTable>> g_playerInfo;
std::atomic<std::shared_ptr<const Hero_ListRootobject>> g_heroc;
std::atomic<std::shared_ptr<const HeroInfo>> g_select;
std::atomic<std::shared_ptr<const Config>> g_config;
std::atomic<std::shared_ptr<const Runeobject>> g_runList;
std::atomic<std::shared_ptr<const summonerskillRootobject>> g_summonerskill;
std::atomic<std::shared_ptr<const std::string>> g_thisGameState;
// Guarded pointer: cleared by Qt when the window is destroyed.
QMutex g_windowMutex;
QPointer<QObject> g_window;

// Test hook, off unless the variable is set: every status write goes to
// stdout as one line, so a test can follow the poller from outside.
bool PrintStatus() {
    static const bool on = [] {
        const char* v = std::getenv("TOLVANE_STATUS_STDOUT");
        return v && *v && std::string_view(v) != "0";
    }();
    return on;
}

}  // namespace

void MainModel::SetViewServices(ViewServices services) { g_views = std::move(services); }
const ViewServices& MainModel::Views() { return g_views; }
void MainModel::SetCaptureService(CaptureService capture) { g_capture = std::move(capture); }
const CaptureService& MainModel::Capture() { return g_capture; }

std::shared_ptr<const PlayerTable> MainModel::PlayerInfo() { return g_playerInfo.load(); }
void MainModel::setPlayerInfo(std::shared_ptr<const PlayerTable> v) { g_playerInfo.store(std::move(v)); }
std::shared_ptr<const Hero_ListRootobject> MainModel::heroc() { return g_heroc.load(); }
void MainModel::setHeroc(std::shared_ptr<const Hero_ListRootobject> v) { g_heroc.store(std::move(v)); }
std::shared_ptr<const HeroInfo> MainModel::Select() { return g_select.load(); }
void MainModel::setSelect(std::shared_ptr<const HeroInfo> v) { g_select.store(std::move(v)); }
std::shared_ptr<const Config> MainModel::config() { return g_config.load(); }
void MainModel::setConfig(std::shared_ptr<const Config> v) { g_config.store(std::move(v)); }
std::shared_ptr<const Runeobject> MainModel::RunList() { return g_runList.load(); }
void MainModel::setRunList(std::shared_ptr<const Runeobject> v) { g_runList.store(std::move(v)); }
std::shared_ptr<const summonerskillRootobject> MainModel::Summonerskill() { return g_summonerskill.load(); }
void MainModel::setSummonerskill(std::shared_ptr<const summonerskillRootobject> v) {
    g_summonerskill.store(std::move(v));
}
std::shared_ptr<const std::string> MainModel::ThisGameState() { return g_thisGameState.load(); }
void MainModel::setThisGameState(std::shared_ptr<const std::string> v) { g_thisGameState.store(std::move(v)); }

QObject* MainModel::WindowThis() {
    QMutexLocker lock(&g_windowMutex);
    return g_window.data();
}
void MainModel::setWindowThis(QObject* window) {
    QMutexLocker lock(&g_windowMutex);
    g_window = window;
}

MainModel::MainModel() {
    TeamColor = {QColor::fromRgba(0xFF000000), QColor::fromRgba(0xFFFF0000), QColor::fromRgba(0xFF800080),
                 QColor::fromRgba(0xFF008000), QColor(210, 180, 140, 255),  QColor::fromRgba(0xFF0000FF),
                 QColor("#008000"),            QColor("#BBFFEE"),           QColor("#00BBFF"),
                 QColor("#00AA55")};
    setTest(QStringLiteral("默认的数据内容"));
    setUiSwitchName(QStringLiteral("功能"));

    EndStaleRelays();
    const bool startedRelay = Discover();
    // The load asks for the champion's picture first thing: the relay must
    // know the client's port by then.
    Pool::Run([this, startedRelay] {
        if (startedRelay) RepeatPortRequest();
        LoadLocalData();
    });
}

MainModel::~MainModel() = default;

void MainModel::EndStaleRelays() {
    try {
        for (const auto& relay : Win32Api::GetProcessesByName("Portrelay", true)) {
            if (!Win32Api::CloseMainWindow(relay)) Win32Api::Kill(relay);
        }
    } catch (...) {
        MessageBoxA(QStringLiteral("错误！！！"));
    }
}

void MainModel::MessageBoxA(const QString& text) {
    QObject* window = WindowThis();
    if (!window) return;
    QPointer<QObject> target(window);
    QMetaObject::invokeMethod(
        window,
        [target, text] {
            if (target && g_views.ShowMessage) g_views.ShowMessage(target, text);
        },
        Qt::QueuedConnection);
}

void MainModel::setGameStateStr(const QString& v) {
    if (PrintStatus()) {
        std::printf("GameStateStr: %s\n", v.toUtf8().constData());
        std::fflush(stdout);
    }
    put("GameStateStr", v, &MainModel::GameStateStrChanged);
}
