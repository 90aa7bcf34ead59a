#include "GamePoller.h"

#include <QPointer>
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

using LOL_JSON::LogQuietly;

constexpr int kPassIntervalMs = 1500;

// A champion id as decimal text: digits with an optional sign and white
// space around them.
std::optional<std::int32_t> ParseId(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string_view s = *text;
    auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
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
    // The port request of a just started relay waits for it to listen; what
    // comes next must not overtake it.
    LOL_HTTP::WaitForPortRequest(15000);
}

void GamePoller::Rediscover(const char* why) {
    LogQuietly(std::string(why) + ",重新读取客户端端口和令牌:PollGameState");
    if (Discover()) RepeatPortRequest();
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
        // Only a process that carries the port and the token is the client.
        if (!LCUAPI::FindClient()) {
            m.Isrestart = true;
            m.setGameStateStr(QStringLiteral("状态: 客户端已关闭"));
        } else if (m.Isrestart) {
            if (Discover()) RepeatPortRequest();
            m.Isrestart = false;
            m.setGameStateStr(QStringLiteral("状态: 初始化完成"));
        } else {
            // A relay that has ended is started again before the phase read.
            if (LOL_HTTP::RelayEnded()) Rediscover("中转程序已退出");
            auto read = LCUAPI::LOL_ReadGameState();
            // The client restarted (new port or token) or the relay lost its
            // port: the next pass talks to the client as it is now.
            if (!read.answered) Rediscover("客户端无应答");
            const std::string& phase = read.phase;
            m.setGameStateStr(QStringLiteral("状态: ") +
                              QString::fromStdString(LCUAPI::GameToState(phase)));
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
