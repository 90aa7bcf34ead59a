// How long the two team queries take against a client that answers every
// request after a fixed delay: ten players with twenty games each over
// thirty champions, in champion select and in a running game. Runs the real
// queries through the real relay, first one request at a time (the
// reference), then at once, and prints the figures and whether both found
// the same. A benchmark, not a test: it asserts nothing.
//
//   record_query [--delays=20,100]
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Isolation.h"
#include "LCUAPI.h"
#include "LOL_HTTP.h"
#include "RecordScenario.h"
#include "TestPeers.h"
#include "core/Executor.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kProbe = "/tolvane-bench-probe";
// The longest chain of requests one player waits for, one after another:
// summoner by name, summoner, games, a game's champion.
constexpr int kLongestChain = 4;

bool Connect(testpeers::FakeClient& client) {
    const std::string port = std::to_string(client.port());
    for (int i = 0; i < 500; ++i) {
        LOL_HTTP::InitHttp(port, client.token());
        if (LOL_HTTP::LOL_GET(kProbe).text == "probe") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::size_t Count(const testpeers::FakeClient& client) {
    std::size_t n = 0;
    for (const auto& r : client.requests())
        if (r.path != kProbe) ++n;
    return n;
}

struct Run {
    LCUAPI::PlayerMap map;
    double seconds = 0;
    std::size_t requests = 0;
};

template <class Query>
Run Measure(Query query, bool oneAtATime, testpeers::FakeClient& client,
            const testpeers::FakeClient* live) {
    // A new session each run: nothing kept from the run before.
    LOL_HTTP::InitHttp(std::to_string(client.port()), client.token());
    const std::size_t before = Count(client) + (live ? Count(*live) : 0);
    LCUAPI::SetLookupsOneAtATime(oneAtATime);
    Run run;
    const auto start = Clock::now();
    run.map = query();
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    LCUAPI::SetLookupsOneAtATime(false);
    run.requests = Count(client) + (live ? Count(*live) : 0) - before;
    return run;
}

bool Report(const char* what, int delayMs, const Run& reference, const Run& atOnce) {
    const double delay = delayMs / 1000.0;
    const double sequentialCost = static_cast<double>(reference.requests) * delay;
    const bool same = atOnce.map == reference.map && atOnce.map.size() > 0;
    const bool fraction = atOnce.seconds <= sequentialCost / 25;
    const bool chain = atOnce.seconds <= 3 * kLongestChain * delay;
    std::printf(
        "%-14s delay %3d ms | players %zu | requests %3zu (one at a time %3zu) | wall %7.3f s "
        "(%4.1f delays) | sequential cost %6.2f s (one at a time took %6.2f s) | ratio %5.1fx | "
        "same results: %s | goal <= 1/25: %s, <= 3x chain of %d: %s\n",
        what, delayMs, atOnce.map.size(), atOnce.requests, reference.requests, atOnce.seconds,
        atOnce.seconds / delay, sequentialCost, reference.seconds, sequentialCost / atOnce.seconds,
        same ? "yes" : "NO", fraction ? "met" : "MISSED", kLongestChain, chain ? "met" : "MISSED");
    std::fflush(stdout);
    return same;
}

bool Bench(int delayMs) {
    recordscenario::Options o;
    o.delayMs = delayMs;
    bool same = true;
    {
        testpeers::Scenario s;
        s.route("GET", kProbe, {testpeers::Response::Text("probe")});
        recordscenario::AddChampSelect(s, o);
        testpeers::FakeClient client(s);
        if (!Connect(client)) {
            std::fprintf(stderr, "record_query: the relay does not reach the fake client\n");
            return false;
        }
        const Run reference = Measure(LCUAPI::LOL_StateRecordFind, true, client, nullptr);
        const Run atOnce = Measure(LCUAPI::LOL_StateRecordFind, false, client, nullptr);
        same = Report("champion select", delayMs, reference, atOnce) && same;
    }
    {
        testpeers::Scenario live;
        recordscenario::AddLiveData(live, o);
        testpeers::FakeClientOptions liveOptions;
        liveOptions.mode = "livedata";
        liveOptions.port = 2999;
        testpeers::FakeClient liveData(live, liveOptions);
        testpeers::Scenario s;
        s.route("GET", kProbe, {testpeers::Response::Text("probe")});
        recordscenario::AddLiveGame(s, o);
        testpeers::FakeClient client(s);
        if (!Connect(client)) {
            std::fprintf(stderr, "record_query: the relay does not reach the fake client\n");
            return false;
        }
        LCUAPI::SetChampionTable(recordscenario::ChampionTable());
        const Run reference = Measure(LCUAPI::LOL_StateRecordFindAll, true, client, &liveData);
        const Run atOnce = Measure(LCUAPI::LOL_StateRecordFindAll, false, client, &liveData);
        same = Report("running game", delayMs, reference, atOnce) && same;
        LCUAPI::SetChampionTable(nullptr);
    }
    return same;
}

}  // namespace

int main(int argc, char** argv) {
    // Port 8681 and 2999 of a network of its own, as the tests have.
    testpeers::EnterOwnNamespaces(argc, argv);
    std::vector<int> delays = {20, 100};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--delays=", 9) == 0) {
            delays.clear();
            std::stringstream list(argv[i] + 9);
            for (std::string item; std::getline(list, item, ',');)
                delays.push_back(std::stoi(item));
        }
    }
    testpeers::TempDir work("record-query");
    fs::create_directories(work.path() / "Proxy");
    fs::create_symlink(PORTRELAY_BIN, work.path() / "Proxy" / "Portrelay");
    fs::current_path(work.path());
    lol::SetExecutor([](std::function<void()> job) { job(); });

    bool same = true;
    for (int delay : delays) same = Bench(delay) && same;

    if (const auto relay = LOL_HTTP::process()) {
        ::kill(*relay, SIGTERM);
        ::waitpid(*relay, nullptr, 0);
    }
    fs::current_path(fs::temp_directory_path());
    return same ? 0 : 1;
}
