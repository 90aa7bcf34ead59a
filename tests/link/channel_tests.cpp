// The client channel: its values, the relay it starts, and requests that
// travel channel -> Portrelay -> fake client. Each test needs a process of
// its own (the channel is process-wide, as in the program), which ctest
// gives every test.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "LOL_HTTP.h"
#include "LinkTestSupport.h"
#include "TestPeers.h"
#include "ops/LCUAPI_Discovery.h"
#include "platform/Win32Api.h"

namespace fs = std::filesystem;

namespace {

std::string Text(const std::vector<std::uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

// Relays whose program file lies under dir.
std::vector<pid_t> RelaysUnder(const fs::path& dir) {
    std::vector<pid_t> found;
    std::string prefix = fs::canonical(dir).string() + "/";
    for (auto& p : Win32Api::GetProcessesByName("Portrelay")) {
        std::error_code ec;
        auto exe = fs::read_symlink("/proc/" + std::to_string(p.Id) + "/exe", ec).string();
        if (!ec && exe.rfind(prefix, 0) == 0) found.push_back(p.Id);
    }
    return found;
}

// The channel's own headers of a client whose token is "tök-令牌", in the
// order the channel sends them.
const std::vector<std::pair<std::string, std::string>> kChannelHeaders = {
    {"user-agent", "LeagueOfLegendsClient/12.7.433.4138 (CEF 91)"},
    {"referer", "https://127.0.0.1:8681/index.html"},
    {"authorization", "Basic cmlvdDp0w7ZrLeS7pOeJjA=="},
    {"accept", "application/json"},
    {"content-type", "application/json"},
};

std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A bare HTTP listener on the relay's port that records each request head
// as it arrives on the wire and answers it with a fixed 404 body.
class WireListener {
  public:
    WireListener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(8681);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound_ =
            bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(fd_, 16) == 0;
        if (bound_) thread_ = std::thread([this] { Serve(); });
    }
    ~WireListener() {
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        if (thread_.joinable()) thread_.join();
    }
    bool bound() const { return bound_; }
    std::vector<std::string> heads() {
        std::lock_guard<std::mutex> lock(mutex_);
        return heads_;
    }

  private:
    void Serve() {
        for (;;) {
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            std::string head;
            char buf[4096];
            while (head.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = read(c, buf, sizeof buf);
                if (n <= 0) break;
                head.append(buf, static_cast<std::size_t>(n));
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                heads_.push_back(head.substr(0, head.find("\r\n\r\n")));
            }
            const char answer[] =
                "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\nConnection: close\r\n\r\nno";
            ssize_t ignored = write(c, answer, sizeof answer - 1);
            (void)ignored;
            close(c);
        }
    }
    int fd_ = -1;
    bool bound_ = false;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> heads_;
};

class Channel : public testing::Test {
  protected:
    void SetUp() override {
        if (!LOL_HTTP::host_Port().empty())
            GTEST_SKIP() << "the channel was set up by an earlier test of this process; run one "
                            "test per process";
        ASSERT_FALSE(testpeers::PortInUse(8681)) << "something already listens on 8681";
    }
    void TearDown() override {
        if (auto pid = LOL_HTTP::process()) Win32Api::Kill(Win32Api::Process{*pid, "Portrelay"});
        for (pid_t pid : RelaysUnder(work_.path()))
            Win32Api::Kill(Win32Api::Process{pid, "Portrelay"});
    }
    // The working directory laid out as on a user's machine.
    void InstallRelay() {
        ASSERT_TRUE(fs::exists(PORTRELAY_BIN)) << PORTRELAY_BIN;
        linktest::CopyProgram(PORTRELAY_BIN, work_.path() / "Proxy", "Portrelay");
    }
    // Starts the channel towards a client and waits until the relay serves it.
    void Connect(const testpeers::FakeClient& client) {
        LOL_HTTP::InitHttp(std::to_string(client.port()), client.token());
        ASSERT_TRUE(testpeers::WaitForPort(8681, 10000));
        // The background port request may have come before the relay listened.
        ASSERT_EQ(LOL_HTTP::LOL_GET("/SetPort/" + std::to_string(client.port())).text, "ok");
    }
    std::string LogText() const {
        return testpeers::ReadFile(work_.path() / fs::u8path(LOL_JSON::LogFileName()));
    }

    linktest::WorkDir work_{"channel"};
};

TEST_F(Channel, BeforeInitHttpNothingIsSent) {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(listener, 0);
    int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(8681);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 8), 0);

    for (auto r : {LOL_HTTP::LOL_GET("/lol-gameflow/v1/gameflow-phase"),
                   LOL_HTTP::LOL_POST("/x", "{}"), LOL_HTTP::LOL_PATCH("/x", "{}"),
                   LOL_HTTP::LOL_DELETE("/x"), LOL_HTTP::Http("/x", "PUT", "")}) {
        EXPECT_EQ(r.text, "");
        EXPECT_TRUE(r.bytes.empty());
    }
    EXPECT_LT(accept(listener, nullptr, nullptr), 0);  // no connection was made
    EXPECT_EQ(errno, EAGAIN);
    close(listener);
    EXPECT_EQ(LOL_HTTP::host_Port(), "");
    EXPECT_EQ(LOL_HTTP::authorization(), "");
    EXPECT_FALSE(LOL_HTTP::process());
}

TEST_F(Channel, ValuesAfterInitHttpWithoutARelayProgram) {
    // No Proxy/Portrelay here: start-up goes on, the failure is logged, the
    // values are set and every request gives the empty result.
    const std::pair<std::string, std::string> tokens[] = {
        {"abc", "Basic cmlvdDphYmM="},
        {"密码", "Basic cmlvdDrlr4bnoIE="},
        {"", "Basic cmlvdDo="},
    };
    for (auto& [token, header] : tokens) {
        LOL_HTTP::InitHttp("51234", token);
        EXPECT_EQ(LOL_HTTP::host_Port(), "8681");
        EXPECT_EQ(LOL_HTTP::authorization(), header);
        EXPECT_FALSE(LOL_HTTP::process());
        auto r = LOL_HTTP::LOL_GET("/lol-gameflow/v1/gameflow-phase");
        EXPECT_EQ(r.text, "");
        EXPECT_TRUE(r.bytes.empty());
    }
    EXPECT_NE(LogText().find("启动中转程序失败:InitHttp\r\n"), std::string::npos) << LogText();
}

TEST_F(Channel, TheChannelSendsItsHeadersInOrder) {
    WireListener wire;
    ASSERT_TRUE(wire.bound());
    LOL_HTTP::InitHttp("51234", "tök-令牌");  // no relay program here: the listener stands in
    auto r = LOL_HTTP::LOL_GET("/lol-gameflow/v1/gameflow-phase");
    EXPECT_EQ(r.text, "no");  // a 404 body is a body like any other

    std::string head;
    for (auto& h : wire.heads())
        if (h.rfind("GET /lol-gameflow/v1/gameflow-phase HTTP/1.1\r\n", 0) == 0) head = h;
    ASSERT_FALSE(head.empty());
    std::vector<std::pair<std::string, std::string>> ours;
    std::size_t pos = head.find("\r\n") + 2;
    while (pos < head.size()) {
        auto end = head.find("\r\n", pos);
        if (end == std::string::npos) end = head.size();
        std::string line = head.substr(pos, end - pos);
        auto colon = line.find(':');
        std::string name = Lower(line.substr(0, colon));
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        for (auto& [n, v] : kChannelHeaders)
            if (n == name) ours.emplace_back(name, value);
        pos = end + 2;
    }
    EXPECT_EQ(ours, kChannelHeaders);
    EXPECT_NE(head.find("\r\nContent-Length: 0"), std::string::npos) << head;
}

TEST_F(Channel, RequestsTravelThroughTheRelayWithTheExactHeaders) {
    testpeers::Scenario scenario;
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\x01\x02\xff", 4);
    scenario.file("icon.png", png);
    scenario.route("GET", "/lol-gameflow/v1/gameflow-phase",
                   {testpeers::Response::Text("\"ReadyCheck\"")});
    scenario.route("POST", "/lol-matchmaking/v1/ready-check/accept",
                   {testpeers::Response::Empty(204)});
    scenario.route("PATCH", "/lol-champ-select/v1/session/actions/3",
                   {testpeers::Response::Text("")});
    scenario.route("DELETE", "/lol-perks/v1/pages/5", {testpeers::Response::Empty(204)});
    scenario.route("GET", "/lol-summoner/v1/summoners",
                   {testpeers::Response::Json({{"summonerId", 5}})}, "name=%E5%B0%8F");
    scenario.route("GET", "/lol-game-data/assets/v1/champion-icons/1.png",
                   {testpeers::Response::File("icon.png", "image/png")});
    scenario.write();
    testpeers::FakeClientOptions options;
    options.token = "tök-令牌";
    testpeers::FakeClient client(scenario, options);
    InstallRelay();
    Connect(client);

    auto phase = LOL_HTTP::LOL_GET("/lol-gameflow/v1/gameflow-phase");
    EXPECT_EQ(phase.text, "\"ReadyCheck\"");
    EXPECT_EQ(Text(phase.bytes), "\"ReadyCheck\"");

    auto logged = client.requests("GET", "/lol-gameflow/v1/gameflow-phase");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].status, 200);  // the authorization was accepted
    // The relay passes every header on (in an order of its own).
    for (auto& [name, value] : kChannelHeaders) EXPECT_EQ(logged[0].header(name), value) << name;
    EXPECT_EQ(logged[0].body, "");

    // An error answer of the client comes back as it is.
    auto missing = LOL_HTTP::LOL_GET("/lol-no/such/route");
    EXPECT_EQ(missing.text,
              "{\"errorCode\":\"RPC_ERROR\",\"httpStatus\":404,\"implementationDetails\":{},"
              "\"message\":\"No route\"}");

    EXPECT_EQ(LOL_HTTP::LOL_POST("/lol-matchmaking/v1/ready-check/accept", "").text, "");
    EXPECT_EQ(
        LOL_HTTP::LOL_PATCH("/lol-champ-select/v1/session/actions/3", "{\"championId\":7}").text,
        "");
    EXPECT_EQ(LOL_HTTP::LOL_DELETE("/lol-perks/v1/pages/5").text, "");
    EXPECT_EQ(LOL_HTTP::LOL_GET("/lol-summoner/v1/summoners?name=%E5%B0%8F").text,
              "{\"summonerId\":5}");
    auto icon = LOL_HTTP::LOL_GET("/lol-game-data/assets/v1/champion-icons/1.png");
    EXPECT_EQ(Text(icon.bytes), png);

    struct Sent {
        const char* method;
        const char* path;
        const char* body;
    };
    for (auto s : {Sent{"POST", "/lol-matchmaking/v1/ready-check/accept", ""},
                   Sent{"PATCH", "/lol-champ-select/v1/session/actions/3", "{\"championId\":7}"},
                   Sent{"DELETE", "/lol-perks/v1/pages/5", ""},
                   Sent{"GET", "/lol-summoner/v1/summoners", ""}}) {
        SCOPED_TRACE(s.path);
        auto r = client.requests(s.method, s.path);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].body, s.body);
        EXPECT_EQ(r[0].header("content-type"), "application/json");
        EXPECT_EQ(r[0].header("authorization"), "Basic cmlvdDp0w7ZrLeS7pOeJjA==");
    }
    EXPECT_EQ(client.requests("GET", "/lol-summoner/v1/summoners")[0].target,
              "/lol-summoner/v1/summoners?name=%E5%B0%8F");
}

TEST_F(Channel, APathEndingInASlashFollowsTheRelaysRedirect) {
    // The request is sent again on the trimmed path; only a POST answered
    // with 301 would turn into a GET, and the relay answers POST with 307.
    struct Case {
        const char* method;
        const char* path;
        const char* body;
    };
    const Case table[] = {
        {"GET", "/lol-summoner/v1/summoners", ""},
        {"POST", "/lol-perks/v1/pages", "{\"name\":\"p\"}"},
        {"PATCH", "/lol-champ-select/v1/session/actions/3", "{\"championId\":7}"},
        {"DELETE", "/lol-perks/v1/pages", ""},
        {"PUT", "/lol-test/v1/put", "{\"x\":1}"},
    };
    testpeers::Scenario scenario;
    for (auto& c : table)
        scenario.route(c.method, c.path,
                       {testpeers::Response::Text(std::string("trimmed ") + c.method)});
    scenario.write();
    testpeers::FakeClient client(scenario);
    InstallRelay();
    Connect(client);
    for (auto& c : table) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(LOL_HTTP::Http(std::string(c.path) + "/", c.method, c.body).text,
                  std::string("trimmed ") + c.method);
        auto logged = client.requests(c.method, c.path);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].body, c.body);
        EXPECT_EQ(logged[0].header("content-type"), "application/json");
    }
}

TEST_F(Channel, ASecondInitHttpKeepsTheRelayAndCarriesTheNewClient) {
    testpeers::Scenario first, second;
    first.route("GET", "/ping", {testpeers::Response::Text("first")});
    second.route("GET", "/ping", {testpeers::Response::Text("second")});
    first.write();
    second.write();
    testpeers::FakeClientOptions a, b;
    a.token = "token-a";
    b.token = "token-b";
    testpeers::FakeClient one(first, a);
    testpeers::FakeClient two(second, b);
    InstallRelay();
    Connect(one);
    ASSERT_EQ(LOL_HTTP::LOL_GET("/ping").text, "first");
    auto relay = LOL_HTTP::process();
    ASSERT_TRUE(relay);

    LOL_HTTP::InitHttp(std::to_string(two.port()), two.token());
    EXPECT_EQ(LOL_HTTP::process(), relay);
    EXPECT_EQ(RelaysUnder(work_.path()), std::vector<pid_t>{*relay});
    EXPECT_EQ(LOL_HTTP::authorization(), two.authorization());

    // Nothing waits for the port request; the relay switches once it lands.
    std::string text;
    for (int i = 0; i < 250 && text != "second"; ++i) {
        text = LOL_HTTP::LOL_GET("/ping").text;
        if (text != "second") usleep(20000);
    }
    EXPECT_EQ(text, "second");
    auto pings = two.requests("GET", "/ping");
    ASSERT_FALSE(pings.empty());
    EXPECT_EQ(pings.back().header("authorization"), two.authorization());
    EXPECT_EQ(pings.back().status, 200);
}

TEST_F(Channel, ARelayThatIsNotRunningGivesTheEmptyResult) {
    testpeers::Scenario scenario;
    scenario.route("GET", "/ping", {testpeers::Response::Text("pong")});
    scenario.write();
    testpeers::FakeClient client(scenario);
    InstallRelay();
    Connect(client);
    ASSERT_EQ(LOL_HTTP::LOL_GET("/ping").text, "pong");
    ASSERT_TRUE(Win32Api::Kill(Win32Api::Process{*LOL_HTTP::process(), "Portrelay"}));
    auto r = LOL_HTTP::LOL_GET("/ping");
    EXPECT_EQ(r.text, "");
    EXPECT_TRUE(r.bytes.empty());
}

TEST_F(Channel, LockfileInitReadsPortAndTokenFromTheClientsCommandLine) {
    testpeers::Scenario scenario;
    scenario.route("GET", "/ping", {testpeers::Response::Text("pong")});
    scenario.write();
    testpeers::FakeClientOptions options;
    options.token = "lockfile-令牌-" + std::to_string(getpid());
    testpeers::FakeClient client(scenario, options);
    auto listed = Win32Api::GetProcessesByName("LeagueClientUx");
    ASSERT_FALSE(listed.empty());
    if (listed[0].Id != client.process().pid())
        GTEST_SKIP() << "another LeagueClientUx is listed first";
    InstallRelay();

    LCUAPI::lockfileInit();
    EXPECT_EQ(LOL_HTTP::host_Port(), "8681");
    EXPECT_EQ(LOL_HTTP::authorization(), client.authorization());
    ASSERT_TRUE(LOL_HTTP::process());
    ASSERT_TRUE(testpeers::WaitForPort(8681, 10000));

    // As the first polling pass does: initialise again, which repeats the
    // port request now that the relay listens.
    LCUAPI::lockfileInit();
    std::string text;
    for (int i = 0; i < 250 && text != "pong"; ++i) {
        text = LOL_HTTP::LOL_GET("/ping").text;
        if (text != "pong") usleep(20000);
    }
    EXPECT_EQ(text, "pong");
}

}  // namespace

namespace {

TEST_F(Channel, ManyThreadsShareTheChannelWhileItIsInitialisedAgain) {
    testpeers::Scenario scenario;
    scenario.route("GET", "/ping", {testpeers::Response::Text("pong")});
    scenario.write();
    testpeers::FakeClient client(scenario);
    InstallRelay();
    Connect(client);

    std::atomic<int> pongs{0}, others{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i)
                (LOL_HTTP::LOL_GET("/ping").text == "pong" ? pongs : others)++;
        });
    }
    // The same client seen again: a fresh shared client for the requests after it.
    for (int i = 0; i < 5; ++i) LOL_HTTP::InitHttp(std::to_string(client.port()), client.token());
    for (auto& t : threads) t.join();
    EXPECT_EQ(pongs.load(), 200);
    EXPECT_EQ(others.load(), 0);
    for (auto& r : client.requests("GET", "/ping"))
        EXPECT_EQ(r.header("authorization"), client.authorization());
}

}  // namespace
