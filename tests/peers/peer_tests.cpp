// The fake game client and the helpers that start it, tested as other
// tests use them: a real process spoken to over HTTPS.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "TestPeers.h"

using namespace testpeers;
namespace fs = std::filesystem;

namespace {

// Compared as exact text, so key order and the lack of spaces count as well as the values.
const char* kNoRoute =
    R"({"errorCode":"RPC_ERROR","httpStatus":404,"implementationDetails":{},"message":"No route"})";

HttpReply Get(const FakeClient& c, const std::string& target) {
    return HttpsGet(c.baseUrl() + target, {{"Authorization", c.authorization()}});
}

// The body option holds a value even when the text is empty. Extra headers are appended, so
// Authorization stays first.
HttpReply Send(const FakeClient& c, const std::string& method, const std::string& target,
               std::string body, HeaderList headers = {}) {
    HttpOptions o;
    o.method = method;
    o.body = std::move(body);
    o.headers = {{"Authorization", c.authorization()}};
    o.headers.insert(o.headers.end(), headers.begin(), headers.end());
    return Request(c.baseUrl() + target, o);
}

std::string AllBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += char(i);
    // The explicit length 4 is needed because a plain C string would end at the NUL and lose the
    // 0xff after it. The result is 256 + 4 = 260 bytes.
    return bytes + std::string("\r\n\0\xff", 4);
}

}  // namespace

// ------------------------------------------------------------ authorization

struct AuthCase {
    const char* name;
    std::optional<std::string> authorization;  // none = header left out
    bool accepted;
    // Lets a failure message show the case name instead of a raw byte dump of the struct.
    friend void PrintTo(const AuthCase& c, std::ostream* os) { *os << c.name; }
};

class Authorization : public testing::TestWithParam<AuthCase> {};

TEST_P(Authorization, OnlyBasicRiotWithTheTokenIsAnswered) {
    const AuthCase& c = GetParam();
    Scenario s;
    s.route("GET", "/lol-gameflow/v1/gameflow-phase", {Response::Text("\"Lobby\"")});
    FakeClientOptions o;
    // The cases are built before any client exists, so they spell this token out. Changing it here
    // means changing it in the case list too.
    o.token = "Tk-9_x";
    FakeClient client(s, o);

    HeaderList headers;
    if (c.authorization) headers.emplace_back("Authorization", *c.authorization);
    HttpReply r = HttpsGet(client.baseUrl() + "/lol-gameflow/v1/gameflow-phase", headers);
    ASSERT_TRUE(r.ok()) << r.error;

    auto logged = client.requests();
    // Refused requests are logged as well, so exactly one entry is expected in every case. The
    // assertion also guards the access to logged[0] below.
    ASSERT_EQ(logged.size(), 1u);
    if (c.accepted) {
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, "\"Lobby\"");
        EXPECT_EQ(logged[0].status, 200);
    } else {
        EXPECT_EQ(r.status, 401);
        // A refusal carries a JSON error body that repeats the HTTP status, so a caller can read
        // it from either place.
        auto body = nlohmann::json::parse(r.body);
        EXPECT_EQ(body["errorCode"], "RPC_ERROR");
        EXPECT_EQ(body["httpStatus"], 401);
        EXPECT_EQ(logged[0].status, 401);
    }
}

// The wrong token, wrong user and "not_basic" cases each differ from the accepted one in a single
// respect: the last token character, the user name, or the scheme. A failure therefore points at
// the part of the check that let it through.
INSTANTIATE_TEST_SUITE_P(
    Cases, Authorization,
    testing::Values(AuthCase{"right", BasicAuth("riot", "Tk-9_x"), true},
                    AuthCase{"absent", std::nullopt, false},
                    AuthCase{"wrong_token", BasicAuth("riot", "Tk-9_y"), false},
                    AuthCase{"wrong_user", BasicAuth("admin", "Tk-9_x"), false},
                    AuthCase{"not_basic", "Bearer " + Base64("riot:Tk-9_x"), false},
                    AuthCase{"empty", std::string(), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FakeClient, AuthorizationHeaderNameIsCaseInsensitive) {
    Scenario s;
    s.route("GET", "/a", {Response::Text("a")});
    FakeClient client(s);
    HttpReply r = HttpsGet(client.baseUrl() + "/a", {{"authorization", client.authorization()}});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "a");
}

// --------------------------------------------------------------- sequences

TEST(FakeClient, ServesResponsesInOrderEachRepeatTimesThenTheLastForEver) {
    Scenario s;
    s.file("session.json", R"({"localPlayerCellId":0})");
    s.route("GET", "/lol-gameflow/v1/gameflow-phase",
            {Response::Text("\"Lobby\"").times(2), Response::Text("\"ReadyCheck\"").times(3),
             Response::File("session.json", "application/json")});
    FakeClient client(s);

    std::vector<std::string> got;
    // Two plus three scripted repeats cover requests 1 to 5. Requests 6 to 8 all get the file,
    // which shows that the last response does not run out after its single repeat.
    for (int i = 0; i < 8; ++i) got.push_back(Get(client, "/lol-gameflow/v1/gameflow-phase").body);
    const std::string last = R"({"localPlayerCellId":0})";
    EXPECT_EQ(
        got, (std::vector<std::string>{"\"Lobby\"", "\"Lobby\"", "\"ReadyCheck\"", "\"ReadyCheck\"",
                                       "\"ReadyCheck\"", last, last, last}));
}

// The requests alternate on purpose: with one counter shared by all routes, the first request to
// /b would already get "b2".
TEST(FakeClient, EachRouteKeepsItsOwnPlaceInItsSequence) {
    Scenario s;
    s.route("GET", "/a", {Response::Text("a1"), Response::Text("a2")});
    s.route("GET", "/b", {Response::Text("b1"), Response::Text("b2")});
    FakeClient client(s);
    EXPECT_EQ(Get(client, "/a").body, "a1");
    EXPECT_EQ(Get(client, "/b").body, "b1");
    EXPECT_EQ(Get(client, "/a").body, "a2");
    EXPECT_EQ(Get(client, "/b").body, "b2");
}

// ------------------------------------------------------------------ bodies

TEST(FakeClient, BodyFileIsServedByteForByteWithItsContentType) {
    Scenario s;
    // The body holds every byte value, including NUL and line ends, so any text conversion on the
    // way would change it.
    s.file("icon.png", AllBytes());
    s.copy("summoner.json", FIXTURES_DIR "/client/summoner-by-id.1.json");
    s.route("GET", "/icon", {Response::File("icon.png", "image/png")});
    // No content type is given, so the default one is expected at the end of the test.
    s.route("GET", "/summoner", {Response::File("summoner.json")});
    FakeClient client(s);

    // A client that offers compression must still get the bytes as they are.
    HttpReply icon =
        HttpsGet(client.baseUrl() + "/icon",
                 {{"Authorization", client.authorization()}, {"Accept-Encoding", "gzip, deflate"}});
    EXPECT_EQ(icon.status, 200);
    EXPECT_EQ(icon.body, AllBytes());
    EXPECT_EQ(icon.header("content-type"), "image/png");
    // header() returns "" for an absent header, so this shows that no encoding was applied
    // although the client offered two.
    EXPECT_EQ(icon.header("content-encoding"), "");

    HttpReply summoner = Get(client, "/summoner");
    EXPECT_EQ(summoner.body, ReadFile(FIXTURES_DIR "/client/summoner-by-id.1.json"));
    EXPECT_EQ(summoner.header("content-type"), "application/json; charset=utf-8");
}

TEST(FakeClient, BodyJsonIsWrittenCompactlyAndStatusIsAsScripted) {
    Scenario s;
    s.route("GET", "/j", {Response::Json({{"summonerId", 5}, {"name", "小"}}, 201)});
    s.route("POST", "/empty", {Response::Empty(204)});
    FakeClient client(s);
    HttpReply j = Get(client, "/j");
    EXPECT_EQ(j.status, 201);
    EXPECT_EQ(j.body, R"({"name":"小","summonerId":5})");
    HttpReply e = Send(client, "POST", "/empty", "");
    EXPECT_EQ(e.status, 204);
    EXPECT_EQ(e.body, "");
}

// ---------------------------------------------------------------- matching

struct MatchCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    const char* method;
    const char* target;
    int status;
    const char* body;
    friend void PrintTo(const MatchCase& c, std::ostream* os) {
        *os << c.method << " " << c.target;
    }
};

// All cases share one client process, started once for the suite. That works because every route
// has a single response, which keeps repeating, so no case depends on which ones ran before it.
class Matching : public testing::TestWithParam<MatchCase> {
  protected:
    static void SetUpTestSuite() {
        scenario_ = new Scenario;
        // Order matters, since the first matching route answers. A query of "" accepts only
        // requests without a query, while leaving the query out, as for /plain, accepts any. The
        // percent-encoded name is compared undecoded.
        scenario_
            ->routeRegex("GET", "/lol-game-data/assets/v1/champion-icons/[0-9]+\\.png",
                         {Response::Text("icon")})
            .route("GET", "/lol-summoner/v1/summoners", {Response::Text("small")}, "name=%E5%B0%8F")
            .route("GET", "/lol-summoner/v1/summoners", {Response::Text("noquery")}, "")
            .route("*", "/any-method", {Response::Text("any")})
            .route("DELETE", "/lol-perks/v1/pages/7", {Response::Text("deleted")})
            .route("GET", "/first", {Response::Text("first")})
            .route("GET", "/first", {Response::Text("second")})
            .route("GET", "/plain", {Response::Text("plain")});
        client_ = new FakeClient(*scenario_);
    }
    static void TearDownTestSuite() {
        // The client goes first, so its process has ended before the scenario's temporary folder
        // is removed.
        delete client_;
        delete scenario_;
    }
    static Scenario* scenario_;
    static FakeClient* client_;
};
Scenario* Matching::scenario_ = nullptr;
FakeClient* Matching::client_ = nullptr;

TEST_P(Matching, FirstRouteWithMethodPathAndQueryAnswers) {
    const MatchCase& c = GetParam();
    HttpReply r = Send(*client_, c.method, c.target, "");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.body, c.body);
}

// The regex must cover the whole path, so "266.png.bak" fails although it begins with a match.
// "query_other" holds the encoded character twice and so differs from the scripted query. Paths
// are not normalised either: "/plain/" is not "/plain".
INSTANTIATE_TEST_SUITE_P(
    Cases, Matching,
    testing::Values(
        MatchCase{"regex", "GET", "/lol-game-data/assets/v1/champion-icons/266.png", 200, "icon"},
        MatchCase{"regex_whole_path_only", "GET",
                  "/lol-game-data/assets/v1/champion-icons/266.png.bak", 404, kNoRoute},
        MatchCase{"regex_not_a_number", "GET", "/lol-game-data/assets/v1/champion-icons/x.png", 404,
                  kNoRoute},
        MatchCase{"query_raw", "GET", "/lol-summoner/v1/summoners?name=%E5%B0%8F", 200, "small"},
        MatchCase{"query_other", "GET", "/lol-summoner/v1/summoners?name=%E5%B0%8F%E5%B0%8F", 404,
                  kNoRoute},
        MatchCase{"query_empty", "GET", "/lol-summoner/v1/summoners", 200, "noquery"},
        MatchCase{"path_ignores_query", "GET", "/plain?x=1", 200, "plain"},
        MatchCase{"star_get", "GET", "/any-method", 200, "any"},
        MatchCase{"star_patch", "PATCH", "/any-method", 200, "any"},
        MatchCase{"method", "DELETE", "/lol-perks/v1/pages/7", 200, "deleted"},
        MatchCase{"method_other", "GET", "/lol-perks/v1/pages/7", 404, kNoRoute},
        MatchCase{"first_wins", "GET", "/first", 200, "first"},
        MatchCase{"trailing_slash", "GET", "/plain/", 404, kNoRoute},
        MatchCase{"unmatched", "POST", "/lol-chat/v1/conversations", 404, kNoRoute}),
    [](const auto& info) { return std::string(info.param.name); });

// -------------------------------------------------------------------- delay

TEST(FakeClient, DelayedAnswerHoldsOnlyItsOwnRequest) {
    Scenario s;
    s.route("GET", "/slow", {Response::Text("slow").delay(1500)});
    s.route("GET", "/fast", {Response::Text("fast")});
    FakeClient client(s);

    // Atomic because the helper thread writes it while the test thread reads it.
    std::atomic<bool> slowDone{false};
    // Taken before the slow request is launched, so the measured time covers the whole delay.
    auto started = std::chrono::steady_clock::now();
    // launch::async forces a separate thread; with the default policy the call could be put off
    // until get(), and the two requests would never overlap.
    auto slow = std::async(std::launch::async, [&] {
        HttpReply r = Get(client, "/slow");
        slowDone = true;
        return r;
    });
    // Give the delayed request a head start; requests to other routes are
    // answered while it waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    HttpReply fast = Get(client, "/fast");
    EXPECT_EQ(fast.body, "fast");
    // The fast request goes out about 300 ms into a delay of 1500 ms, so roughly 1200 ms remain
    // for it to be answered first.
    EXPECT_FALSE(slowDone);
    HttpReply r = slow.get();
    EXPECT_EQ(r.body, "slow");
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
}

TEST(FakeClient, ManyConcurrentConnectionsAreAllAnswered) {
    Scenario s;
    s.route("GET", "/slow", {Response::Text("slow").delay(300)});
    FakeClient client(s);
    std::vector<std::future<HttpReply>> replies;
    for (int i = 0; i < 24; ++i)
        replies.push_back(std::async(std::launch::async, [&] { return Get(client, "/slow"); }));
    // get() waits for each reply in turn; the order in which they finish does not matter.
    for (auto& f : replies) EXPECT_EQ(f.get().body, "slow");
    // The log count shows that each of the 24 requests was recorded exactly once.
    EXPECT_EQ(client.requests().size(), 24u);
}

// ------------------------------------------------------------------ reload

TEST(FakeClient, RoutesFileIsReReadWhenReplaced) {
    Scenario s;
    // Only one of the two "Lobby" answers is used before the switch, so the old sequence is left
    // partway through.
    s.route("GET", "/lol-gameflow/v1/gameflow-phase",
            {Response::Text("\"Lobby\"").times(2), Response::Text("\"None\"")});
    FakeClient client(s);
    EXPECT_EQ(Get(client, "/lol-gameflow/v1/gameflow-phase").body, "\"Lobby\"");

    // Without clear() the old route would still come first in the list and win the match.
    s.clear().route("GET", "/lol-gameflow/v1/gameflow-phase",
                    {Response::Text("\"ChampSelect\""), Response::Text("\"InProgress\"")});
    s.write();
    // A new scenario starts its sequences from the beginning.
    EXPECT_EQ(Get(client, "/lol-gameflow/v1/gameflow-phase").body, "\"ChampSelect\"");
    EXPECT_EQ(Get(client, "/lol-gameflow/v1/gameflow-phase").body, "\"InProgress\"");

    // A file that does not parse (say, half written) leaves the last good routes in place.
    WriteFile(s.dir() / "routes.json", R"({"routes": [ {"method": "GET", )");
    // The answer also shows that the place in the sequence is kept: "InProgress" is the last
    // response and repeats, whereas a restarted sequence would give "ChampSelect".
    EXPECT_EQ(Get(client, "/lol-gameflow/v1/gameflow-phase").body, "\"InProgress\"");

    // A valid file after a broken one is picked up again, so one failed read does not stop later
    // reloads.
    s.clear().route("GET", "/lol-gameflow/v1/gameflow-phase", {Response::Text("\"EndOfGame\"")});
    s.write();
    EXPECT_EQ(Get(client, "/lol-gameflow/v1/gameflow-phase").body, "\"EndOfGame\"");
}

// ------------------------------------------------------------- request log

TEST(FakeClient, RequestLogHoldsEveryRequestWithHeadersInWireOrderAndExactBody) {
    Scenario s;
    s.route("POST", "/lol-chat/v1/conversations/abc%40champ-select/messages",
            {Response::Text("{}")});
    FakeClient client(s);

    // Large enough to take many TLS records, sent after "100 Continue".
    std::string body;
    // 8000 copies of 260 bytes make 2,080,000 bytes, with NULs and line breaks throughout, so the
    // log format has to preserve arbitrary bytes.
    for (int i = 0; i < 8000; ++i) body += AllBytes();
    HttpOptions o;
    o.method = "POST";
    o.body = body;
    // The names are deliberately out of alphabetical order and "authorization" is in lower case,
    // so a log that sorted or re-cased them would fail the checks below.
    o.headers = {{"Zeta-Last", "z"},
                 {"authorization", client.authorization()},
                 {"Alpha-First", "a, b"},
                 {"Content-Type", "application/octet-stream"},
                 {"Expect", "100-continue"}};
    HttpReply r = Request(
        client.baseUrl() + "/lol-chat/v1/conversations/abc%40champ-select/messages?x=%20y", o);
    EXPECT_EQ(r.status, 200);
    HttpReply refused = HttpsGet(client.baseUrl() + "/nothing");
    // This path has no route, yet the status is 401 and not 404: authorization is checked before a
    // route is looked up.
    EXPECT_EQ(refused.status, 401);

    auto logged = client.requests();
    ASSERT_EQ(logged.size(), 2u);
    const LoggedRequest& p = logged[0];
    EXPECT_EQ(p.method, "POST");
    EXPECT_EQ(p.target, "/lol-chat/v1/conversations/abc%40champ-select/messages?x=%20y");
    // The target is split at the "?" and neither half is decoded: "%40" and "%20" stay as sent.
    EXPECT_EQ(p.path, "/lol-chat/v1/conversations/abc%40champ-select/messages");
    EXPECT_EQ(p.query, "x=%20y");
    EXPECT_EQ(p.body, body);
    EXPECT_EQ(p.status, 200);
    // Lookup ignores case, although the stored names keep the case they arrived in.
    EXPECT_EQ(p.header("AUTHORIZATION"), client.authorization());
    EXPECT_EQ(p.header("alpha-first"), "a, b");
    // The log must hold only what came over the wire, with no entries added by the server.
    EXPECT_FALSE(p.hasHeader("Remote-Addr"));

    // curl puts Host first, then our headers in the order given.
    std::vector<std::string> names;
    for (const auto& [k, v] : p.headers) names.push_back(k);
    // Gives the position of a name, or names.size() when it is missing.
    auto at = [&](const std::string& n) {
        return std::find(names.begin(), names.end(), n) - names.begin();
    };
    EXPECT_EQ(names.front(), "Host");
    // Once Alpha-First is known to be present, the next two checks also prove that Zeta-Last and
    // authorization are, because a missing name would get the largest position. The cast is there
    // because the position is signed and size() is not.
    ASSERT_LT(at("Alpha-First"), long(names.size()));
    EXPECT_LT(at("Zeta-Last"), at("authorization"));
    EXPECT_LT(at("authorization"), at("Alpha-First"));
    EXPECT_LT(at("Alpha-First"), at("Content-Type"));

    EXPECT_EQ(logged[1].method, "GET");
    EXPECT_EQ(logged[1].target, "/nothing");
    EXPECT_EQ(logged[1].status, 401);
    EXPECT_FALSE(logged[1].hasHeader("authorization"));
}

// Reads the file directly instead of through ReadRequestLog, so the format itself is pinned down:
// one JSON object per line.
TEST(FakeClient, RequestLogLinesAreJsonObjectsWithTheAgreedKeys) {
    Scenario s;
    s.route("GET", "/a", {Response::Text("a")});
    FakeClient client(s);
    // The file is read as soon as the reply is in, so the test relies on the line having been
    // written by then.
    Get(client, "/a?b=c");
    std::ifstream in(client.logFile());
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    auto j = nlohmann::json::parse(line);
    for (const char* key : {"method", "target", "path", "query", "headers", "body", "status"})
        EXPECT_TRUE(j.contains(key)) << key;
    EXPECT_TRUE(j["headers"].is_array());
    // A header is a [name, value] pair in an array; a JSON object would lose the wire order and
    // repeated names.
    EXPECT_EQ(j["headers"][0].size(), 2u);
    EXPECT_EQ(j["query"], "b=c");
}

// ------------------------------------------------------------------- modes

class Modes : public testing::TestWithParam<const char*> {};

TEST_P(Modes, AnswerWithoutAuthorization) {
    Scenario s;
    s.copy("allgamedata.json", FIXTURES_DIR "/client/liveclientdata-allgamedata.riot-sample.json");
    s.route("GET", "/liveclientdata/allgamedata", {Response::File("allgamedata.json")});
    FakeClientOptions o;
    o.mode = GetParam();
    FakeClient client(s, o);
    // No Authorization header is sent; in client mode the same request would get 401.
    HttpReply r = HttpsGet(client.baseUrl() + "/liveclientdata/allgamedata");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, ReadFile(FIXTURES_DIR "/client/liveclientdata-allgamedata.riot-sample.json"));
    // An unknown path gets the ordinary "No route" answer, so only the authorization check is
    // dropped in these modes.
    EXPECT_EQ(HttpsGet(client.baseUrl() + "/other").body, kNoRoute);
}

INSTANTIATE_TEST_SUITE_P(NoAuth, Modes, testing::Values("livedata", "web"),
                         [](const auto& info) { return std::string(info.param); });

TEST(FakeClient, CertificateIsForLoopbackAndCanBeTrusted) {
    Scenario s;
    s.route("GET", "/a", {Response::Text("a")});
    FakeClientOptions o;
    // Web mode is used because the curl command below sends no Authorization header.
    o.mode = "web";
    FakeClient client(s, o);
    ASSERT_NE(ReadFile(client.certFile()).find("BEGIN CERTIFICATE"), std::string::npos);
    // Verified by curl against the written certificate: a test of a
    // verifying client can trust the fake site this way.
    ChildProcess curl;
    TempDir out;
    curl.redirectOutput(out / "curl.txt");
    // curl also checks that the certificate covers the host in the URL, here 127.0.0.1. "--noproxy
    // *" ignores proxy settings from the environment, and "-sS" hides the progress meter but keeps
    // errors, so on success the output file holds nothing but the body.
    ASSERT_TRUE(curl.start("/usr/bin/curl", {"-sS", "--noproxy", "*", "--cacert",
                                             client.certFile().string(), client.baseUrl() + "/a"}));
    // A timeout gives no value, which is not equal to 0 and so fails too.
    EXPECT_EQ(curl.wait(20000), 0) << ReadFile(out / "curl.txt");
    EXPECT_EQ(ReadFile(out / "curl.txt"), "a");
}

// --------------------------------------------------------------- lifecycle

TEST(FakeClient, RunsUnderItsOwnNameWithTheRealArgumentForms) {
    Scenario s;
    s.route("GET", "/a", {Response::Text("a")});
    FakeClient client(s);
    const std::string proc = "/proc/" + std::to_string(client.process().pid());
    std::string comm = ReadFile(proc + "/comm");
    // Linux cuts this name at 15 characters; "LeagueClientUx" has 14 and fits whole. The kernel
    // adds the newline.
    EXPECT_EQ(comm, "LeagueClientUx\n");
    std::string cmdline = ReadFile(proc + "/cmdline");
    std::vector<std::string> argv;
    // The arguments are separated by NUL bytes: b is the start of one, e the NUL that ends it. For
    // "ab\0c\0" the loop takes 0 to 2, then 3 to 4, and stops at 5.
    for (size_t b = 0, e; b < cmdline.size(); b = e + 1) {
        e = cmdline.find('\0', b);
        argv.push_back(cmdline.substr(b, e - b));
    }
    auto has = [&](const std::string& a) {
        return std::find(argv.begin(), argv.end(), a) != argv.end();
    };
    EXPECT_TRUE(has("--app-port=" + std::to_string(client.port())));
    EXPECT_TRUE(has("--remoting-auth-token=" + client.token()));
    // The spaces survive inside one argument because the program is started without a shell, so no
    // quoting is involved.
    EXPECT_TRUE(has("--install-directory=C:/Riot Games/League of Legends"));
}

class StopSignal : public testing::TestWithParam<int> {};

TEST_P(StopSignal, EndsCleanlyWithExitCodeZero) {
    Scenario s;
    s.route("GET", "/a", {Response::Text("a")});
    FakeClient client(s);
    EXPECT_EQ(Get(client, "/a").body, "a");
    // The signal is sent directly, because terminate() can only send SIGTERM and may follow it
    // with SIGKILL.
    ASSERT_EQ(::kill(client.process().pid(), GetParam()), 0);
    // Zero means the program caught the signal and exited by itself. Death by the signal would
    // give 128 plus its number: 143 for SIGTERM, 130 for SIGINT.
    EXPECT_EQ(client.process().wait(10000), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

TEST(FakeClient, SamePortCanBeTakenAgainRightAfterAStop) {
    Scenario s;
    s.route("GET", "/a", {Response::Text("a")});
    FakeClientOptions o;
    int port = 0;
    {
        // The inner block ends this client's life before the second one starts. It serves a
        // request first, so the port has had a real connection, which can linger in TIME_WAIT
        // after the close.
        FakeClient first(s);
        port = first.port();
        EXPECT_EQ(Get(first, "/a").body, "a");
    }
    o.port = port;
    FakeClient second(s, o);
    EXPECT_EQ(Get(second, "/a").body, "a");
}

TEST(FakeClient, RefusesToStartWithoutAScenarioOrOnATakenPort) {
    Scenario s;
    s.route("GET", "/a", {Response::Text("a")});
    // Stays alive for the whole test, so its port is really taken when the last process tries it.
    FakeClient running(s);

    ChildProcess noScenario;
    TempDir out;
    noScenario.redirectOutput(out / "log.txt");
    // start() succeeds because the program itself can be executed; the refusal only shows in its
    // exit status.
    ASSERT_TRUE(noScenario.start(
        FAKE_CLIENT_BIN, {"--app-port=" + std::to_string(FreePort()), "--remoting-auth-token=t"}));
    // value_or(0) turns a timeout into 0, so a process that keeps running fails the check just
    // like one that exits cleanly.
    EXPECT_NE(noScenario.wait(10000).value_or(0), 0);

    ChildProcess taken;
    taken.redirectOutput(out / "log.txt");
    // This one does get a scenario, which leaves the occupied port as the reason to refuse.
    ASSERT_TRUE(taken.start(
        FAKE_CLIENT_BIN, {"--app-port=" + std::to_string(running.port()), "--remoting-auth-token=t",
                          "--scenario=" + s.dir().string()}));
    EXPECT_NE(taken.wait(10000).value_or(0), 0);
    // The failed attempt must not have disturbed the client that holds the port.
    EXPECT_EQ(Get(running, "/a").body, "a");
}

// ------------------------------------------------------- shared scenarios

class SharedScenario : public testing::TestWithParam<const char*> {};

// Every exact-path route of a ready-made scenario answers, and its body
// files exist, so the tests and the demo that use them can rely on them.
TEST_P(SharedScenario, EveryRouteAnswersWithItsFile) {
    const fs::path dir = fs::path(SCENARIOS_DIR) / GetParam();
    auto doc = nlohmann::json::parse(ReadFile(dir / "routes.json"));
    FakeClientOptions o;
    // rfind with position 0 is a "starts with" test, so both "livedata" and "livedata-sample" run
    // in livedata mode.
    o.mode = std::string(GetParam()).rfind("livedata", 0) == 0 ? "livedata" : "client";
    FakeClient client(dir, o);
    ASSERT_FALSE(doc["routes"].empty());
    for (const auto& route : doc["routes"]) {
        // Files of all responses are checked for existence here, because the single request below
        // reaches only the first one.
        for (const auto& resp : route["responses"]) {
            if (!resp.contains("body_file")) continue;
            EXPECT_TRUE(fs::exists(dir / resp["body_file"].get<std::string>()))
                << resp["body_file"];
        }
        // Regex routes have no concrete path to request, so only their body files are checked.
        if (!route.contains("path")) continue;
        std::string method = route["method"];
        HttpReply r = Send(client, method, route["path"], method == "GET" ? "" : "{}");
        // Each route is requested once, so the answer should be the first of its sequence. A
        // missing status in the file means 200.
        const auto& first = route["responses"][0];
        EXPECT_EQ(r.status, first.value("status", 200)) << route["path"];
        if (first.contains("body_file")) {
            EXPECT_EQ(r.body, ReadFile(dir / first["body_file"].get<std::string>()))
                << route["path"];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, SharedScenario,
                         testing::Values("champ-select", "spectated-draft", "lobby", "ready-check",
                                         "in-game", "livedata", "livedata-sample"),
                         [](const auto& info) {
                             std::string n = info.param;
                             // GoogleTest does not allow "-" in parameter names, so "champ-select"
                             // becomes "champ_select".
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

TEST(Scenario, CopyOfASharedScenarioCanBeExtendedAhead) {
    Scenario s = Scenario::CopyOf(fs::path(SCENARIOS_DIR) / "champ-select");
    // The copied scenario already has routes, and the first match wins; route() would append this
    // one behind any copied route for the same path.
    s.routeFirst("GET", "/lol-gameflow/v1/gameflow-phase", {Response::Text("\"Lobby\"")});
    s.write();
    FakeClient client(s);
    EXPECT_EQ(Get(client, "/lol-gameflow/v1/gameflow-phase").body, "\"Lobby\"");
    // A path that was not overridden still gives the copied answer, although its body file stays
    // in the shared folder.
    EXPECT_EQ(Get(client, "/lol-champ-select/v1/session").body,
              ReadFile(FIXTURES_DIR "/client/champ-select-session.1.json"));
}

// ----------------------------------------------------------- ChildProcess

TEST(ChildProcess, RunsInItsWorkdirWithExtraEnvironmentAndReportsExitStatus) {
    TempDir work;
    TempDir out;
    ChildProcess p;
    p.redirectOutput(out / "out.txt");
    // The script reports its folder, then the added variable, then a distinctive exit code. The
    // space in "v 1" shows that the value arrives unsplit.
    ASSERT_TRUE(p.start("/bin/sh", {"-c", "pwd; echo \"$TOLVANE_X\"; exit 3"}, work.str(),
                        {{"TOLVANE_X", "v 1"}}));
    EXPECT_EQ(p.wait(10000), 3);
    // canonical() resolves symbolic links in the temporary path, since pwd may print the resolved
    // form.
    EXPECT_EQ(ReadFile(out / "out.txt"), fs::canonical(work.path()).string() + "\nv 1\n");
    EXPECT_FALSE(p.running());
}

TEST(ChildProcess, TerminateEscalatesToKillAndMissingProgramFailsToStart) {
    TempDir out;
    ChildProcess stubborn;
    stubborn.redirectOutput(out / "out.txt");
    // The shell ignores SIGTERM and loops without end. "ready" is printed after the trap is set,
    // so output in the file means that the signal is already ignored.
    ASSERT_TRUE(
        stubborn.start("/bin/sh", {"-c", "trap '' TERM; echo ready; while :; do sleep 1; done"}));
    // SIGTERM must only come once the shell ignores it.
    while (ReadFile(out / "out.txt").empty() && stubborn.running())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The wait above also ends when the shell has died, so this tells the two outcomes apart.
    ASSERT_TRUE(stubborn.running());
    // SIGTERM has no effect, so after 300 ms SIGKILL follows and the status is 128 + 9 = 137.
    EXPECT_EQ(stubborn.terminate(300), 128 + SIGKILL);
    EXPECT_FALSE(stubborn.running());

    ChildProcess missing;
    // A failed exec is reported by start() itself, not as an exit status later, and leaves no
    // process behind.
    EXPECT_FALSE(missing.start("/nonexistent/program", {}));
    EXPECT_FALSE(missing.running());
}
