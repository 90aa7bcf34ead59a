#include "PanelHarness.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThreadPool>
#include <sstream>

#include "Isolation.h"
#include "MainModel.h"
#include "Pool.h"
#include "TestPeers.h"
#include "link/LOL_HTTP.h"
#include "link/LOL_JSON.h"
#include "support/QtWait.h"

namespace panel {

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    return testsupport::WaitUntil(done, timeoutMs, 20);
}

bool WaitForPoolIdle(int timeoutMs) {
    const bool idle =
        WaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, timeoutMs);
    QTest::qWait(100);
    return idle;
}

void LoadRuneTable() {
    if (MainModel::RunList()) return;
    QFile file(QStringLiteral(":/Tolvane/data/rune_list.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    auto table = LoadRuneList(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    ASSERT_TRUE(table);
    MainModel::setRunList(std::make_shared<const Runeobject>(std::move(*table)));
}

HeroInfo Champion(const std::string& id, const std::string& alias, const std::string& name) {
    HeroInfo hero;
    hero.ID = id;
    hero.alias = alias;
    hero.name = name;
    hero.keywords = alias;
    hero.squarePortraitPath = "/lol-game-data/assets/v1/champion-icons/" + id + ".png";
    return hero;
}

std::vector<std::string> LogLines() {
    std::istringstream in(testpeers::ReadFile(LOL_JSON::LogFileName()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

bool ConnectChannel(int port, const std::string& token) {
    // The first port request may go out before the relay listens: ask again.
    return WaitFor(
        [&] {
            LOL_HTTP::InitHttp(std::to_string(port), token);
            return WaitFor([] { return LOL_HTTP::LOL_GET("/tolvane-probe").text == "probe-ok"; },
                           200);
        },
        30000);
}

int Main(int argc, char** argv) {
    testpeers::EnterOwnNamespaces(argc, argv);
    if (!std::getenv("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Pool::Install();
    testing::InitGoogleTest(&argc, argv);
    const int code = RUN_ALL_TESTS();
    // Outside namespaces of its own the relay would outlive the test.
    if (auto relay = LOL_HTTP::process()) ::kill(*relay, SIGTERM);
    return code;
}

}  // namespace panel
