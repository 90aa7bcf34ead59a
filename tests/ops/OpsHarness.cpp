/*
 * Drives client operations over the full road, from LOL_HTTP through a real relay process to a
 * fake client, and supplies the canned answers they need. SetUp gives each test a temporary
 * working directory with a link to the relay; Connect then starts the fake client and repeats a
 * probe until its unique reply comes back. Routes have to be added before Connect, which writes
 * the scenario. Afterwards the fake client's log shows what was asked, and the log file in the
 * working directory shows what was recorded. The relay is not stopped between tests but once,
 * after the last of them.
 */
#include "OpsHarness.h"

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "LOL_HTTP.h"
#include "LOL_JSON.h"
#include "core/Executor.h"

namespace fs = std::filesystem;

namespace ops {
namespace {

// Requests() drops this path from the log, so a test cannot use it for a request it wants to see.
constexpr const char* kProbe = "/tolvane-probe";

// The relay that the channel started belongs to this test process; end it
// by its id so that no relay outlives the test.
void EndOwnRelays() {
    const pid_t self = ::getpid();
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Only all-digit names under /proc are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // A process may end between the listing and this read; it is then passed over.
        if (!std::getline(stat, line)) continue;
        // The command name may itself contain spaces or brackets, so it runs from the first '(' to
        // the last ')'. From "12 (a) b) S 1" this takes "a) b".
        const auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        const std::string comm = line.substr(open + 1, close - open - 1);
        // Skips the bracket and the space after it, leaving "S 1 ...": the state, then the
        // parent's id.
        std::istringstream rest(line.substr(close + 2));
        char state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        // Parent and name must both match, which spares other children of this process and relays
        // started by someone else.
        if (ppid != self || comm != "Portrelay") continue;
        // The name is all digits, as checked above. After the signal the child is waited for, so
        // it does not remain as a zombie.
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
}

class RelayCleanup : public ::testing::Environment {
  public:
    void TearDown() override { EndOwnRelays(); }
};
// Registered during static initialization, before main runs. Googletest takes ownership of the
// environment; the variable exists only to make the call happen.
const auto* const g_cleanup = ::testing::AddGlobalTestEnvironment(new RelayCleanup);

}  // namespace

void ClientTest::SetUp() {
    work_ = std::make_unique<testpeers::TempDir>("ops");
    fs::create_directories(work_->path() / "Proxy");
    fs::create_symlink(PORTRELAY_BIN, work_->path() / "Proxy" / "Portrelay");
    // Saved before the change, because TearDown must leave the temporary directory before work_ is
    // destroyed along with the fixture.
    previousCwd_ = fs::current_path();
    fs::current_path(work_->path());
    // Calls started without waiting run in place, so the tests see their
    // requests when the call returns.
    lol::SetExecutor([](std::function<void()> job) { job(); });
}

// The fake client lingers on SIGTERM while the relay keeps a connection
// open to it; a short grace is enough for a test peer.
void ClientTest::StopClient() {
    // Connect and TearDown both call this, with or without a client running.
    if (!client_) return;
    client_->process().terminate(200);
    client_.reset();
}

void ClientTest::TearDown() {
    // Takes the in-place runner out again so that it does not carry over into later tests.
    lol::SetExecutor({});
    StopClient();
    fs::current_path(previousCwd_);
}

testpeers::FakeClient& ClientTest::Connect(testpeers::Scenario& scenario,
                                           testpeers::FakeClientOptions options) {
    StopClient();
    // Unique to this call, so a reply from an earlier client behind the same relay is not mistaken
    // for the new one.
    const std::string nonce =
        "probe-" + std::to_string(::getpid()) + "-" +
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    scenario.route("GET", kProbe, {testpeers::Response::Text(nonce)});
    scenario.write();
    client_ = std::make_unique<testpeers::FakeClient>(scenario, options);
    const std::string port = std::to_string(client_->port());
    LOL_HTTP::InitHttp(port, client_->token());
    EXPECT_TRUE(testpeers::WaitForPort(8681, 10000)) << "the relay does not listen";
    // The first port request may have gone out before the relay listened.
    for (int i = 0; i < 200; ++i) {
        // Sent again each round in case the relay missed the one before. Five probes 20 ms apart
        // follow, so all 200 rounds sleep for about 20 seconds in total before giving up.
        LOL_HTTP::InitHttp(port, client_->token());
        for (int j = 0; j < 5; ++j) {
            if (LOL_HTTP::LOL_GET(kProbe).text == nonce) return *client_;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // Not fatal: a function that returns a value cannot use the ASSERT macros, so the test goes on
    // with the unreachable client.
    ADD_FAILURE() << "no request reached the fake client through the relay";
    return *client_;
}

// Needs a client, so call it after Connect and before StopClient.
std::vector<testpeers::LoggedRequest> ClientTest::Requests() const {
    std::vector<testpeers::LoggedRequest> out;
    for (auto& r : client_->requests())
        if (r.path != kProbe) out.push_back(std::move(r));
    return out;
}

std::vector<std::string> ClientTest::Targets() const {
    std::vector<std::string> out;
    for (const auto& r : Requests()) out.push_back(r.method + " " + r.target);
    return out;
}

// Splits at CR LF only. "a\r\n\r\nb" gives "a", "" and "b"; a final line break adds no empty line,
// and an unfinished last line is kept.
std::vector<std::string> ClientTest::LogLines() const {
    const std::string text = testpeers::ReadFile(work_->path() / fs::path(LOL_JSON::LogFileName()));
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The extra pair of braces makes participants an array holding one object; without it the JSON
// would be a bare object.
nlohmann::json GameJson(const FakeGame& g) {
    return {
        {"gameId", g.gameId},
        {"queueId", g.queueId},
        {"gameMode", "CLASSIC"},
        {"participants",
         {{{"championId", g.championId},
           {"participantId", 1},
           {"spell1Id", g.spell1},
           {"spell2Id", g.spell2},
           {"stats",
            {{"assists", g.assists}, {"deaths", g.deaths}, {"kills", g.kills}, {"win", g.win}}}}}}};
}

// The id must be a decimal number, since std::stoll throws on anything else. The icon's body
// carries its number, so a test can tell which icon was fetched.
void AddPlayer(testpeers::Scenario& scenario, const FakePlayer& p) {
    using testpeers::Response;
    scenario.route("GET", "/lol-summoner/v1/summoners/" + p.id,
                   {Response::Json({{"accountId", 1},
                                    {"displayName", p.name},
                                    {"profileIconId", p.icon},
                                    {"puuid", p.puuid()},
                                    {"summonerId", std::stoll(p.id)}})});
    scenario.route("GET", "/lol-ranked/v1/ranked-stats/" + p.puuid(),
                   {Response::Json({{"queues", p.queues}})});
    scenario.route("GET", "/lol-collections/v1/inventories/" + p.id + "/backdrop",
                   {Response::Json({{"profileIconId", p.icon}, {"summonerId", std::stoll(p.id)}})});
    scenario.route("GET",
                   "/lol-game-data/assets/v1/profile-icons/" + std::to_string(p.icon) + ".jpg",
                   {Response::Text("JPG-" + std::to_string(p.icon)).type("image/jpeg")});
    // Starts as an array so that a player without games answers [] and not null.
    nlohmann::json games = nlohmann::json::array();
    for (const auto& g : p.games) games.push_back(GameJson(g));
    scenario.route("GET", "/lol-match-history/v1/products/lol/" + p.puuid() + "/matches",
                   {Response::Json({{"accountId", 1},
                                    {"games", {{"gameCount", games.size()}, {"games", games}}},
                                    {"platformId", "TW2"}})});
}

void AddChampionData(testpeers::Scenario& scenario) {
    scenario.copy("champion.json", fs::path(FIXTURES_DIR) / "client" / "game-data-champion.1.json");
    // The id inside the answer stays that of the recorded champion, whichever number was asked
    // for.
    scenario.routeRegex("GET", R"(/lol-game-data/assets/v1/champions/[0-9]+\.json)",
                        {testpeers::Response::File("champion.json")});
}

std::string Fixture(const std::string& name) {
    return testpeers::ReadFile(fs::path(FIXTURES_DIR) / "client" / name);
}

}  // namespace ops
