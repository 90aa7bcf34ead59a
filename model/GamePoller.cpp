#include "GamePoller.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <charconv>
#include <exception>

#include "MainModel.h"
#include "OneShotTimer.h"
#include "Pool.h"
#include "link/LCUAPI.h"
#include "link/LOL_HTTP.h"
#include "link/LOL_JSON.h"
#include "link/platform/Win32Api.h"

namespace {

constexpr int kPassIntervalMs = 1500;

void LogQuietly(const std::string& line) {
    try {
        LOL_JSON::Log(line);
    } catch (...) {
    }
}

// A champion id as decimal text: digits with an optional sign and white
// space around them.
std::optional<std::int32_t> ParseId(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string_view s = *text;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    const bool plus = !s.empty() && s.front() == '+';
    if (plus) s.remove_prefix(1);
    // One sign at most: from_chars would still take a "-" after the "+".
    if (s.empty() || (plus && s.front() == '-')) return std::nullopt;
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// True once the relay accepts connections on its port.
bool WaitForRelay(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    do {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), 8681);
        if (socket.waitForConnected(200)) return true;
        QThread::msleep(50);
    } while (clock.elapsed() < timeoutMs);
    return false;
}

}  // namespace

// The port request leaves without waiting and is lost when the relay is not
// up yet, which would leave every later request unanswered until the client
// restarts; so once a just started relay listens, it is sent once more.
bool GamePoller::Discover() {
    const bool hadRelay = LOL_HTTP::process().has_value();
    LCUAPI::lockfileInit();
    return !hadRelay && LOL_HTTP::process();
}

void GamePoller::RepeatPortRequest() {
    if (WaitForRelay(3000)) LCUAPI::lockfileInit();
}

GamePoller::GamePoller(MainModel& model) : model_(model) {}

void GamePoller::EndStaleRelays() {
    try {
        for (const auto& relay : Win32Api::GetProcessesByName("Portrelay", true)) {
            if (!Win32Api::CloseMainWindow(relay)) Win32Api::Kill(relay);
        }
    } catch (...) {
        model_.MessageBoxA(QStringLiteral("错误！！！"));
    }
}

void GamePoller::PickChampion(const std::shared_ptr<const HeroInfo>& chosen) {
    auto id = chosen ? ParseId(chosen->ID) : std::nullopt;
    if (id)
        LCUAPI::LOL_ChooseHeroes(*id);
    else
        LogQuietly("未选择英雄或英雄ID无效,跳过自动选择:LOL_ChooseHeroes");
}

void GamePoller::Pass(const std::shared_ptr<const HeroInfo>& chosen) {
    MainModel& m = model_;
    try {
        auto clients = Win32Api::GetProcessesByName("LeagueClientUx");
        if (clients.empty()) {
            m.Isrestart = true;
            m.setGameStateStr(QStringLiteral("状态: 客户端已关闭"));
        } else if (m.Isrestart) {
            if (Discover()) RepeatPortRequest();
            m.Isrestart = false;
            m.setGameStateStr(QStringLiteral("状态: 初始化完成"));
        } else {
            std::string phase = LCUAPI::LOL_GameState();
            m.setGameStateStr(QStringLiteral("状态: ") + QString::fromStdString(LCUAPI::GameToState(phase)));
            auto last = MainModel::ThisGameState();
            if (!last || *last != phase) {
                MainModel::setThisGameState(std::make_shared<const std::string>(phase));
                if (m.IsReadyCheck() && phase == "ReadyCheck") {
                    // Never a phase: the next pass sees a change and accepts again.
                    MainModel::setThisGameState(std::make_shared<const std::string>("123"));
                    LCUAPI::LOL_AcceptMatch();
                } else if (m.IsChampSelect() && phase == "ChampSelect") {
                    PickChampion(chosen);
                }
                auto now = MainModel::ThisGameState();
                int delayMs = *now == "ChampSelect" ? 2000 : *now == "InProgress" ? 25000 : 0;
                if (delayMs > 0) {
                    if (QObject* window = MainModel::WindowThis()) {
                        QPointer<MainModel> self(&m);
                        QMetaObject::invokeMethod(
                            window,
                            [self, delayMs, window] {
                                QTimer::singleShot(delayMs, window, [self] {
                                    if (self) self->RecordQueryClick();
                                });
                            },
                            Qt::QueuedConnection);
                    }
                }
            }
        }
    } catch (const std::exception& e) {
        // Polling never stops: the error is logged and the next pass comes.
        LogQuietly(std::string("轮询失败:PollGameState:") + e.what());
    } catch (...) {
        LogQuietly("轮询失败:PollGameState");
    }
    if (auto timer = m.pollTimer.lock()) timer->Change(kPassIntervalMs);
}
