// The real Tolvane, the real relay and the fake client as bad luck and a
// hostile client would have them: restarts, decoys, odd tokens, a lost or
// hijacked relay, and answers that are huge, deep, cut short or slow.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "ShellHarness.h"

using shelltest::Tolvane;
using testpeers::FakeClient;
using testpeers::FakeClientOptions;
using testpeers::Response;
using testpeers::Scenario;

namespace {

// Status lines as the window shows them. The tests wait for these exact texts, so a change of
// wording in Tolvane has to be made here too.
const std::string kClosed = "状态: 客户端已关闭";
const std::string kLobby = "状态: 房间中";
const std::string kMatchmaking = "状态: 匹配中";
const std::string kChampSelect = "状态: 选择英雄页面";

// Starts from the champ-select folder's answers and puts the given phase answers ahead of them, so
// a test varies only the phase poll. The result is written out before it is returned, ready for a
// FakeClient.
Scenario Phases(std::vector<Response> phases) {
    Scenario s = Scenario::CopyOf(SCENARIOS_DIR "/champ-select");
    s.routeFirst("GET", "/lol-gameflow/v1/gameflow-phase", std::move(phases));
    s.write();
    return s;
}

// Every line of the run's log files (日志_<seconds>) in the working folder.
std::vector<std::string> LogLines(const Tolvane& app) {
    std::vector<std::string> lines;
    // Directory order is unspecified, so lines from several log files may come in any order. The
    // callers only ask whether a line is present.
    for (const auto& entry : std::filesystem::directory_iterator(app.dir())) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 can match only at the very start, which makes it a starts-with
        // test that never scans the rest of the name.
        if (name.rfind("日志_", 0) != 0) continue;
        std::istringstream in(testpeers::ReadFile(entry.path()));
        for (std::string line; std::getline(in, line);) {
            // getline cuts at \n only, so a file with \r\n endings would leave a \r on each line.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
    }
    return lines;
}

bool HasLogLineStartingWith(const Tolvane& app, const std::string& prefix) {
    for (const auto& line : LogLines(app))
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

// The condition is tested before the clock, so it runs at least once even with a timeout of 0. A
// slow condition can overrun the limit, since the time is looked at only between calls.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 20000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// One request straight to the relay, as any local process could send it.
std::string RawGet(const std::string& target) {
    // The request asks for "Connection: close" because the read loop below ends only when recv
    // gives 0 (the peer closed) or -1 (an error). A refused connection gives an empty string,
    // which the caller's search for "ok" then fails on.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(8681);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        std::string request =
            "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:8681\r\nConnection: close\r\n\r\n";
        [[maybe_unused]] auto sent = ::send(fd, request.data(), request.size(), 0);
        char buffer[4096];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, size_t(n));
    }
    ::close(fd);
    return answer;
}

// ---- the client lost and found again ----

TEST(Rediscovery, ClientRestartedAtOnceWithNewPortAndToken) {
    // The two clients report different phases, so the change from Lobby to Matchmaking can come
    // only from a read of the second one. A shared phase would leave the old status standing and
    // prove nothing.
    Scenario lobby = Phases({Response::Text("\"Lobby\"")});
    FakeClientOptions one;
    one.token = "first-token";
    // Held by pointer so that reset() can end this client in the middle of the test, while Tolvane
    // runs on.
    auto first = std::make_unique<FakeClient>(lobby, one);
    Tolvane app;
    app.start();
    ASSERT_TRUE(app.waitForStatus(kLobby)) << app.statusText();
    // Gone and back within a moment: no pass need see it absent.
    first.reset();
    Scenario queue = Phases({Response::Text("\"Matchmaking\"")});
    FakeClientOptions two;
    two.token = "second-token";
    FakeClient second(queue, two);
    ASSERT_TRUE(app.waitForStatus(kMatchmaking, 30000)) << app.statusText();
    // Only the last read is checked: earlier tries with the old token are allowed, as long as
    // Tolvane ends up with the new one.
    auto reads = second.requests("GET", "/lol-gameflow/v1/gameflow-phase");
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads.back().header("authorization"), second.authorization());
    EXPECT_EQ(reads.back().status, 200);
}

// Here the port still answers after the change, so a lost connection cannot give the new client
// away for long. What is out of date is the token alone.
TEST(Rediscovery, SamePortNewTokenIsTakenUpAfterARefusal) {
    Scenario lobby = Phases({Response::Text("\"Lobby\"")});
    FakeClientOptions one;
    one.token = "old-token";
    auto first = std::make_unique<FakeClient>(lobby, one);
    // Read now, because the client is destroyed before its successor needs the number.
    const int port = first->port();
    Tolvane app;
    app.start();
    ASSERT_TRUE(app.waitForStatus(kLobby)) << app.statusText();
    first.reset();
    Scenario queue = Phases({Response::Text("\"Matchmaking\"")});
    FakeClientOptions two;
    two.token = "new-token";
    two.port = port;
    FakeClient second(queue, two);
    ASSERT_TRUE(app.waitForStatus(kMatchmaking, 30000)) << app.statusText();
    EXPECT_EQ(second.requests("GET", "/lol-gameflow/v1/gameflow-phase").back().status, 200);
}

// The decoy runs the same binary as the fake client but with no arguments, so it has no port or
// token to offer. It stays up when the real client starts, so the search must get past it and not
// stop at the first match.
TEST(Rediscovery, ADecoyWithoutArgumentsIsPassedOver) {
    testpeers::ChildProcess decoy;
    ASSERT_TRUE(decoy.start(FAKE_CLIENT_BIN, {}));
    Tolvane app;
    app.start();
    ASSERT_TRUE(app.waitForStatus(kClosed, 20000, 2))
        << "a decoy is no client: " << app.statusText();
    Scenario lobby = Phases({Response::Text("\"Lobby\"")});
    FakeClient client(lobby);
    ASSERT_TRUE(app.waitForStatus(kLobby)) << app.statusText();
    EXPECT_TRUE(decoy.running()) << "the decoy is left alone";
}

class OddToken : public testing::TestWithParam<std::string> {};

TEST_P(OddToken, RoundTripsExactly) {
    Scenario lobby = Phases({Response::Text("\"Lobby\"")});
    FakeClientOptions options;
    options.token = GetParam();
    FakeClient client(lobby, options);
    Tolvane app;
    app.start();
    ASSERT_TRUE(app.waitForStatus(kLobby)) << app.statusText();
    auto reads = client.requests("GET", "/lol-gameflow/v1/gameflow-phase");
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads.back().header("authorization"), client.authorization());
}
// The values cover quotes, backslashes (one at the very end), a space and non-ASCII text. In C++
// source "a\\\"b" is the four characters a, \, ", b. Tests are named by index, token0 to token5,
// since googletest names cannot hold such characters.
INSTANTIATE_TEST_SUITE_P(Tokens, OddToken,
                         testing::Values("tok\"en", "token\\", "a\\\"b", "two words", "令牌中文",
                                         "\"q\" \\ 中 \\\\"),
                         [](const auto& info) { return "token" + std::to_string(info.index); });

TEST(Relay, AHijackedPortIsToldAgain) {
    Scenario s = Phases({Response::Text("\"Lobby\"")});
    FakeClient client(s);
    Tolvane app;
    app.start();
    ASSERT_TRUE(app.waitForStatus(kLobby)) << app.statusText();
    // Sends the relay to port 1 behind Tolvane's back, while the real client keeps its own port.
    ASSERT_NE(RawGet("/SetPort/1").find("ok"), std::string::npos);
    // The phase changes only after the hijack, so Matchmaking can be seen only by a read that got
    // through once the relay was pointed back.
    s.routeFirst("GET", "/lol-gameflow/v1/gameflow-phase", {Response::Text("\"Matchmaking\"")});
    s.write();
    ASSERT_TRUE(app.waitForStatus(kMatchmaking, 30000)) << app.statusText();
    // The log line shows that a pass did fail in between, so the hijack took effect.
    EXPECT_TRUE(HasLogLineStartingWith(app, "客户端无应答"));
}

// A killed child keeps its /proc/<pid> entry until its parent waits for it. The missing entry at
// the end therefore shows that Tolvane collected the old relay as well as starting a new one.
TEST(Relay, AnEndedRelayIsStartedAgainAndReaped) {
    Scenario s = Phases({Response::Text("\"Lobby\"")});
    FakeClient client(s);
    Tolvane app;
    app.start();
    ASSERT_TRUE(app.waitForStatus(kLobby)) << app.statusText();
    const auto relay = app.dir() / "Proxy" / "Portrelay";
    auto before = shelltest::ProcessesOf(relay);
    ASSERT_EQ(before.size(), 1u);
    ::kill(before[0], SIGKILL);
    const size_t reads = client.requests("GET", "/lol-gameflow/v1/gameflow-phase").size();
    // A new process id alone would show only that a relay runs. The growing count of reads, taken
    // after the kill, shows that it forwards again.
    ASSERT_TRUE(WaitFor(
        [&] {
            auto now = shelltest::ProcessesOf(relay);
            return now.size() == 1 && now[0] != before[0] &&
                   client.requests("GET", "/lol-gameflow/v1/gameflow-phase").size() > reads;
        },
        30000))
        << app.statusText();
    // Reaped: the old relay is no zombie of Tolvane's.
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(before[0])));
    EXPECT_TRUE(HasLogLineStartingWith(app, "中转程序已退出"));
}

TEST(Relay, BothStartupPictureRequestsReachTheRunningClient) {
    Scenario s = Phases({Response::Text("\"Lobby\"")});
    FakeClient client(s);
    Tolvane app;
    app.writeConfig("{\"IsReadyCheck\":false}");
    app.start();
    ASSERT_TRUE(app.waitForStatus(kLobby)) << app.statusText();
    EXPECT_TRUE(client.waitForRequests(1));
    // Both requests ask for the same picture, so they can be told apart only by counting them.
    EXPECT_TRUE(WaitFor(
        [&] {
            return client.requests("GET", "/lol-game-data/assets/v1/champion-icons/1.png").size() ==
                   2;
        },
        30000))
        << client.requests("GET", "/lol-game-data/assets/v1/champion-icons/1.png").size()
        << " picture requests; " << testing::PrintToString(LogLines(app));
}

// ---- hostile answers ----

// The status lines shown for an unknown phase stay short whatever came.
void ExpectShortStatuses(const Tolvane& app) {
    // size() counts bytes, and a Chinese character takes three in UTF-8. The failure message is
    // cut too, or a status of many megabytes would flood the test output.
    for (const auto& s : app.statuses()) EXPECT_LT(s.size(), 200u) << s.substr(0, 200);
}

// VmHWM is the kernel's record of the largest resident memory the process has had. It is only
// printed for the reader, and the process must still be running when it is read.
std::string PeakMemoryOf(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return line;
    return "VmHWM: ?";
}

// The name also becomes part of the test's name, so it must be unique and keep to letters, digits
// and underscores.
struct HostileCase {
    const char* name;
    Response answer;
    const char* logPrefix;  // a line the failed pass leaves
};
// googletest finds this by argument lookup; without it a failure would dump the raw bytes of the
// struct.
void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}
class HostileAnswer : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileAnswer, PollingGoesOnAndTheExitIsPromptWithTheSettingsWritten) {
    Scenario s = Phases({GetParam().answer});
    FakeClient client(s);
    Tolvane app;
    app.start();
    // Three reads show that polling goes on after a bad answer. The long limit leaves room for the
    // huge and slow cases.
    ASSERT_TRUE(WaitFor(
        [&] { return client.requests("GET", "/lol-gameflow/v1/gameflow-phase").size() >= 3; },
        60000))
        << app.statusText();
    ExpectShortStatuses(app);
    EXPECT_TRUE(HasLogLineStartingWith(app, GetParam().logPrefix))
        << testing::PrintToString(LogLines(app));
    std::cout << GetParam().name << ": " << PeakMemoryOf(app.process().pid()) << std::endl;
    // Asked to end while a pass may be in the middle of such an answer.
    const auto asked = std::chrono::steady_clock::now();
    ::kill(app.process().pid(), SIGTERM);
    // An empty result means the process was still running after 5 seconds.
    auto status = app.process().wait(5000);
    ASSERT_TRUE(status.has_value()) << "no exit within 5 s of SIGTERM";
    EXPECT_EQ(*status, 0);
    std::cout << GetParam().name << ": exit "
              << std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - asked)
                     .count()
              << " ms after SIGTERM" << std::endl;
    // This test writes no settings itself and looks only after the exit.
    EXPECT_NE(app.readFile("Config.json").find("\"IsReadyCheck\":false"), std::string::npos);
}

// 20 << 20 is 20,971,520 bytes, below the 32MB limit named in the log text, so that answer is read
// whole and refused for its content; 100 << 20 is over the limit and fails as a request. The
// truncated and slow bodies are a valid JSON string followed by spaces, which JSON allows, so only
// their delivery can make them fail.
INSTANTIATE_TEST_SUITE_P(
    Answers, HostileAnswer,
    testing::Values(
        HostileCase{"huge_phase", Response::Repeated("x", 20 << 20).type("application/json"),
                    "游戏状态无效"},
        HostileCase{"deep_brackets", Response::Repeated("[", 200 << 10), "游戏状态无效"},
        HostileCase{"over_the_cap", Response::Repeated("y", 100 << 20),
                    "请求失败:GET /lol-gameflow/v1/gameflow-phase:应答超过32MB"},
        HostileCase{"truncated", Response::Text("\"Lobby\"" + std::string(4096, ' ')).truncated(10),
                    "客户端无应答"},
        HostileCase{"slow", Response::Text("\"Lobby\"" + std::string(2048, ' ')).drip(200),
                    "请求失败:GET /lol-gameflow/v1/gameflow-phase"},
        HostileCase{"server_error",
                    Response::Text("{\"errorCode\":\"RPC_ERROR\",\"httpStatus\":500}", 500),
                    "游戏状态无效"},
        HostileCase{"garbage", Response::Text("\x01\x7f garbage <html>"), "游戏状态无效"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Pick, AnEmptyActionGroupSendsNothing) {
    Scenario s = Phases({Response::Text("\"ChampSelect\"")});
    // One action group with no action in it: code that takes the first action of a group without
    // looking would read past the end.
    s.routeFirst("GET", "/lol-champ-select/v1/session",
                 {Response::Text(R"({"actions":[[]],"localPlayerCellId":0,"myTeam":[]})")});
    s.write();
    FakeClient client(s);
    Tolvane app;
    app.writeConfig("{\"IsChampSelect\":true}");
    app.start();
    ASSERT_TRUE(app.waitForStatus(kChampSelect)) << app.statusText();
    // The status comes from the phase read; the session is a separate request and has to be waited
    // for on its own.
    ASSERT_TRUE(client.waitForRequest("GET", "/lol-champ-select/v1/session"));
    // That nothing was sent can be judged only after there was time to send it, so two more passes
    // go by, counted from the statuses seen so far.
    const size_t now = app.statuses().size();
    ASSERT_TRUE(app.waitForPasses(now, 2)) << app.statusText();
    for (const auto& r : client.requests()) EXPECT_NE(r.method, "PATCH") << r.target;
}

}  // namespace
