// Portrelay between a raw HTTP caller and the fake game client, all as real
// processes on the loopback interface.
#include <gtest/gtest.h>
#include <strings.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "ParamName.h"
#include "RawHttp.h"
#include "TestPeers.h"
#include "TlsUpstream.h"

using namespace testpeers;
using relaytest::BuildRequest;
using relaytest::Exchange;
using relaytest::RawConnection;
using relaytest::RawReply;
using relaytest::Step;
using relaytest::TlsUpstream;

namespace {

// Every relay that these tests start is awaited on this one port, so two tests cannot run side by
// side on one machine. SetUp waits for the port to be free and then for the new relay to open it.
constexpr int kRelayPort = 8681;
using Headers = std::vector<std::pair<std::string, std::string>>;

// What Tolvane's channel sends with every request.
Headers DesktopHeaders(const FakeClient& client) {
    // The spelling and order of these names matter. The first test expects the client to log them
    // in this order, with "authorization" still in lower case.
    return {{"User-Agent", "LeagueOfLegendsClient/12.7.433.4138 (CEF 91)"},
            {"Referer", "https://127.0.0.1:8681/index.html"},
            {"authorization", client.authorization()},
            {"Accept", "application/json"},
            {"Content-Type", "application/json"}};
}

// Sends one request to the relay and returns its reply. A missing body and an empty one are
// different inputs here: EmptyBodiesAreForwardedAsNoBody passes "" with its POST and nothing with
// its DELETE.
RawReply Send(const std::string& method, const std::string& target, const Headers& headers = {},
              const std::optional<std::string>& body = std::nullopt) {
    return Exchange(kRelayPort, BuildRequest(method, target, headers, body));
}

// The name goes into the path as it stands, with no encoding, so that HostilePort can send text
// that is not a number. No headers are sent, so the relay has to accept a port without any
// authorization.
RawReply SetPort(const std::string& name) {
    return Send("GET", "/SetPort/" + name);
}
RawReply SetPort(int port) {
    return SetPort(std::to_string(port));
}

// Gives 256 bytes per copy, each value from 0 to 255 in turn. NUL, CR, LF and bytes that are
// invalid as UTF-8 are among them, so a step that treats a body as text or as a C string changes
// the result. AllBytes(4096) is 1,048,576 bytes.
std::string AllBytes(int copies) {
    std::string bytes;
    for (int c = 0; c < copies; ++c)
        for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    return bytes;
}

// Each test gets its own relay process, its own folder and its own fake clients, so no port
// setting or printed line carries over from one test to the next.
class RelayTest : public testing::Test {
  protected:
    void SetUp() override {
        // A relay of an earlier test may still be on its way out.
        for (int i = 0; i < 150 && PortInUse(kRelayPort); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The loop above waits up to 150 times 100 ms, which is 15 seconds. A fatal failure in
        // SetUp makes gtest skip the test body, so no test goes on to talk to a stranger on this
        // port.
        ASSERT_FALSE(PortInUse(kRelayPort)) << "another program already listens on 8681";
        // The redirection has to be set before the start, so that even the first line the relay
        // prints lands in the file that Output reads.
        relay_.redirectOutput(dir_ / "relay-output.txt");
        ASSERT_TRUE(relay_.start(PORTRELAY_BIN, {"-p", "1"}, dir_.str()));
        // Without this wait the first request of a test could come before the relay listens, and
        // would be refused.
        ASSERT_TRUE(WaitForPort(kRelayPort, 10000));
    }

    // Reads the file afresh on each call, so the result is what was printed up to now. A test that
    // expects a print must first wait for something that follows it, such as the relay's answer.
    std::string Output() const { return ReadFile(dir_ / "relay-output.txt"); }

    // A fake client that answers the game-flow phase, and whose port the
    // relay has been given.
    FakeClient* StartClient(Scenario& scenario, bool tellRelay = true) {
        // The scenario is written out here, before the client is created from it, so a test adds
        // its own routes and files before it calls StartClient.
        scenario.route("GET", "/lol-gameflow/v1/gameflow-phase", {Response::Text("\"Lobby\"")});
        scenario.write();
        // The fixture owns the client and the caller gets a plain pointer. Starting a second
        // client may move the unique_ptrs inside the vector but not the clients they own, so
        // earlier pointers stay valid until the test ends.
        clients_.push_back(std::make_unique<FakeClient>(scenario));
        FakeClient* client = clients_.back().get();
        if (tellRelay) {
            RawReply r = SetPort(client->port());
            // These are EXPECT and not ASSERT because gtest allows the fatal form only in
            // functions that return void.
            EXPECT_EQ(r.status, 200);
            EXPECT_EQ(r.body, "ok");
        }
        return client;
    }

    // Members are destroyed in reverse order of declaration: the relay, then the clients, then
    // this folder. The folder thus outlasts the processes that have files in it.
    TempDir dir_{"relaytest"};
    // Declared before the relay so that the relay, which keeps connections
    // to them open, stops first.
    std::vector<std::unique_ptr<FakeClient>> clients_;
    ChildProcess relay_;
};

// Ten headers are sent and seven of them arrive: Connection, Keep-Alive and X-Hop are dropped on
// the way. Host and Content-Length come on top, made for the new connection.
TEST_F(RelayTest, PortRouteThenForwardCarriesMethodTargetHeadersAndBodyExactly) {
    Scenario s;
    s.route("POST", "/lol-chat/v1/conversations/c1/messages", {Response::Json({{"id", 7}})});
    auto client = StartClient(s);

    RawReply phase = Send("GET", "/lol-gameflow/v1/gameflow-phase", DesktopHeaders(*client));
    // The relay answers a forwarded request with 404 and application/octet-stream, whatever status
    // and type the client gave. Only the body comes from the client, so the tests tell success
    // from failure by the body.
    EXPECT_EQ(phase.status, 404);
    EXPECT_EQ(phase.header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(phase.body, "\"Lobby\"");

    Headers sent = DesktopHeaders(*client);
    // A header with an empty value is still a header. The checks below look at its presence and
    // its value separately, so dropping it does not pass for forwarding it empty.
    sent.push_back({"X-Empty", ""});
    // In HTTP, a header that Connection names belongs to this one connection. X-Hop must therefore
    // be dropped because it is listed here, though nothing in its own name says so.
    sent.push_back({"Connection", "keep-alive, X-Hop"});
    sent.push_back({"X-Hop", "per connection"});
    sent.push_back({"Keep-Alive", "timeout=5"});
    // Percent signs in a header value have no special meaning to the relay. Decoding would turn
    // %2F into a slash and %E5 into a byte that is not valid UTF-8 on its own.
    sent.push_back({"x-percent", "a%20b%2F%E5"});
    std::string body = R"({"body":"五连胜","type":"chat"})";
    RawReply posted = Send("POST", "/lol-chat/v1/conversations/c1/messages", sent, body);
    EXPECT_EQ(posted.status, 404);
    EXPECT_EQ(posted.body, R"({"id":7})");

    auto logged = client->requests("POST", "/lol-chat/v1/conversations/c1/messages");
    ASSERT_EQ(logged.size(), 1u);
    const LoggedRequest& r = logged[0];
    EXPECT_EQ(r.target, "/lol-chat/v1/conversations/c1/messages");
    EXPECT_EQ(r.body, body);
    for (const auto& [name, value] : DesktopHeaders(*client))
        EXPECT_EQ(r.header(name), value) << name;
    EXPECT_TRUE(r.hasHeader("X-Empty"));
    EXPECT_EQ(r.header("X-Empty"), "");
    EXPECT_EQ(r.header("x-percent"), "a%20b%2F%E5");
    // Names as sent, in the order sent.
    std::vector<std::string> order;
    // Host and Content-Length are left out because the relay sets them itself, and their place
    // among the others is not part of the rule.
    for (const auto& [name, value] : r.headers)
        if (name != "Host" && name != "Content-Length") order.push_back(name);
    EXPECT_EQ(order, (std::vector<std::string>{"User-Agent", "Referer", "authorization", "Accept",
                                               "Content-Type", "X-Empty", "x-percent"}));
    // Host names the client's own address and port. The caller's connection went to 8681, and that
    // number must not be passed on.
    EXPECT_EQ(r.header("Host"), "127.0.0.1:" + std::to_string(client->port()));
    // The length counts bytes, not characters: the three Chinese characters in this body take nine
    // bytes in UTF-8.
    EXPECT_EQ(r.header("Content-Length"), std::to_string(body.size()));
    // Connection-scoped and the server library's own entries stay behind.
    for (const char* dropped : {"Connection", "X-Hop", "Keep-Alive", "REMOTE_ADDR", "REMOTE_PORT",
                                "LOCAL_ADDR", "LOCAL_PORT"})
        EXPECT_FALSE(r.hasHeader(dropped)) << dropped;
    // Nothing is added that the caller did not send.
    for (const auto& [name, value] : r.headers) {
        // The order check above already fails on an extra header. This loop adds which one it was
        // and what it held, comparing names without regard to case.
        bool known =
            name == "Host" || name == "Content-Length" || name == "X-Empty" || name == "x-percent";
        for (const auto& [sentName, sentValue] : DesktopHeaders(*client))
            known = known || strcasecmp(name.c_str(), sentName.c_str()) == 0;
        EXPECT_TRUE(known) << "added header " << name << ": " << value;
    }
}

// HTTP client libraries often fill in an Accept or User-Agent of their own. Here the caller sends
// only authorization, so each of the three headers checked below could only have been added by the
// relay.
TEST_F(RelayTest, RequestWithoutAcceptOrContentTypeIsForwardedWithoutThem) {
    Scenario s;
    auto client = StartClient(s);
    RawReply r = Send("GET", "/lol-gameflow/v1/gameflow-phase",
                      {{"authorization", client->authorization()}});
    EXPECT_EQ(r.body, "\"Lobby\"");
    auto logged = client->requests("GET", "/lol-gameflow/v1/gameflow-phase");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_FALSE(logged[0].hasHeader("Accept"));
    EXPECT_FALSE(logged[0].hasHeader("Content-Type"));
    EXPECT_FALSE(logged[0].hasHeader("User-Agent"));
}

// Only a GET with exactly one segment after /SetPort/ sets the port. A POST to the same path, or a
// GET with a second segment, is an ordinary request that belongs to the client.
TEST_F(RelayTest, PostToThePortPathIsForwardedAndLeavesThePort) {
    Scenario s;
    s.route("POST", "/SetPort/1234", {Response::Text("posted")});
    s.route("GET", "/SetPort/1/2", {Response::Text("two segments")});
    auto client = StartClient(s);

    RawReply posted = Send("POST", "/SetPort/1234", DesktopHeaders(*client), "");
    EXPECT_EQ(posted.status, 404);
    EXPECT_EQ(posted.body, "posted");
    RawReply deeper = Send("GET", "/SetPort/1/2", DesktopHeaders(*client));
    EXPECT_EQ(deeper.body, "two segments");
    // Still the same client port.
    EXPECT_EQ(Send("GET", "/lol-gameflow/v1/gameflow-phase", DesktopHeaders(*client)).body,
              "\"Lobby\"");
    // Had the POST been taken as a port request, the relay would now point at port 1234, and
    // neither the later requests nor this count would come out right.
    EXPECT_EQ(client->requests("POST", "/SetPort/1234").size(), 1u);
}

TEST_F(RelayTest, TheLastPortRequestWins) {
    Scenario first, second;
    auto a = StartClient(first);
    auto b = StartClient(second);  // tells the relay its port after a's
    // Both clients answer this path with the same text, so the body alone does not show who was
    // asked. The two request logs below settle it.
    EXPECT_EQ(Send("GET", "/lol-gameflow/v1/gameflow-phase", DesktopHeaders(*b)).body, "\"Lobby\"");
    EXPECT_TRUE(a->requests().empty());
    EXPECT_FALSE(b->requests("GET", "/lol-gameflow/v1/gameflow-phase").empty());
}

// With no port set, the relay still gives an answer of the usual form, only with an empty body,
// and prints nothing. FailedForwardIsPrintedAndAnsweredEmpty is the counterpart: there a port is
// set but nobody listens, and a line is printed.
TEST_F(RelayTest, BeforeAnyPortRequestTheAnswerIsEmptyAndNothingIsSent) {
    Scenario s;
    auto client = StartClient(s, /*tellRelay=*/false);
    RawReply r = Send("GET", "/lol-gameflow/v1/gameflow-phase", DesktopHeaders(*client));
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(r.body, "");
    EXPECT_TRUE(client->requests().empty());
    EXPECT_EQ(Output(), "");  // not even a failed connection attempt
}

// Pairs what the fake client answers with the body the caller must get. The client's status and
// content type have no expected value here because the relay passes on neither.
struct UpstreamCase {
    const char* name;
    Response answer;
    std::string expectedBody;
};

// Lets gtest show the case by its name instead of as raw bytes. It is found by argument-dependent
// lookup, so it has to stand in the same namespace as the type.
void PrintTo(const UpstreamCase& c, std::ostream* os) {
    *os << c.name;
}

class UpstreamAnswers : public RelayTest, public testing::WithParamInterface<UpstreamCase> {};

TEST_P(UpstreamAnswers, OnlyTheBodyComesBackWithStatus404) {
    Scenario s;
    // Only the PictureBytes case serves this file, and it expects the same 1024 bytes back. The
    // other cases carry it along unused.
    s.file("icon.png", AllBytes(4));
    s.route("GET", "/lol-test/v1/answer", {GetParam().answer});
    auto client = StartClient(s);
    RawReply r = Send("GET", "/lol-test/v1/answer", DesktopHeaders(*client));
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(r.body, GetParam().expectedBody);
    // One request exactly: an error status such as 500 is a complete answer, so the relay must not
    // send the request again.
    EXPECT_EQ(client->requests("GET", "/lol-test/v1/answer").size(), 1u);
}

// The httpStatus inside the body is where the caller can still read the client's real status,
// since the relay's own status line says 404 either way. That is why error bodies must arrive
// whole.
const std::string kNotFound =
    R"({"errorCode":"RPC_ERROR","httpStatus":404,"implementationDetails":{},"message":"Summoner not found"})";
const std::string kServerError =
    R"({"errorCode":"RPC_ERROR","httpStatus":500,"implementationDetails":{},"message":"boom"})";

// The last argument turns each case into part of a test name. gtest accepts only letters, digits
// and underscores there and needs the names to differ, which limits what a case's name may
// contain.
INSTANTIATE_TEST_SUITE_P(
    Relay, UpstreamAnswers,
    testing::Values(UpstreamCase{"NoContent", Response::Empty(204), ""},
                    UpstreamCase{"NotFoundError", Response::Text(kNotFound, 404), kNotFound},
                    UpstreamCase{"ServerError", Response::Text(kServerError, 500), kServerError},
                    UpstreamCase{"PictureBytes", Response::File("icon.png", "image/png"),
                                 AllBytes(4)}),
    [](const auto& info) { return std::string(info.param.name); });

// Each target changes if the relay decodes, re-encodes or tidies it. %2B would become a plus,
// which many query parsers read as a space; a%2Fb would become two segments; and
// /lol-test/v1/./dots/../kept would shrink to /lol-test/v1/kept.
TEST_F(RelayTest, RequestUrisReachTheClientUnchanged) {
    const std::vector<std::pair<std::string, std::string>> targets = {
        {"/lol-summoner/v1/summoners", "name=%E5%B0%8F%E6%98%8E%20x"},
        {"/lol-summoner/v1/summoners", "name=a%2Bb&name=c+d"},
        {"/lol-test/v1/a%2Fb", "x=%25"},
        {"/lol-test/v1/./dots/../kept", ""},
        {"/lol-test/v1/empty", "="},
    };
    Scenario s;
    for (const auto& [path, query] : targets)
        s.route("GET", path, {Response::Text("matched")}, query);
    auto client = StartClient(s);
    for (const auto& [path, query] : targets) {
        // The question mark is added only for a non-empty query, so the dotted path goes out
        // without a bare one at its end.
        std::string target = query.empty() ? path : path + "?" + query;
        EXPECT_EQ(Send("GET", target, DesktopHeaders(*client)).body, "matched") << target;
    }
    auto logged = client->requests();
    // The requests go out one after another, so the log has the order of the list. The port
    // request that StartClient made is answered by the relay itself and does not count here.
    ASSERT_EQ(logged.size(), targets.size());
    for (size_t i = 0; i < targets.size(); ++i) {
        const auto& [path, query] = targets[i];
        EXPECT_EQ(logged[i].target, query.empty() ? path : path + "?" + query);
    }
}

// The chunked flag picks the method as well as the framing: true sends a PUT in chunks, false a
// POST with the body handed to BuildRequest.
struct BodyCase {
    const char* name;
    std::string contentType;
    std::string body;
    bool chunked;
};

void PrintTo(const BodyCase& c, std::ostream* os) {
    *os << c.name;
}

class RequestBodies : public RelayTest, public testing::WithParamInterface<BodyCase> {};

TEST_P(RequestBodies, PassByteForByteWithTheCallersContentType) {
    const BodyCase& c = GetParam();
    Scenario s;
    s.route("*", "/lol-perks/v1/pages", {Response::Text("stored")});
    auto client = StartClient(s);

    Headers headers = {{"authorization", client->authorization()}, {"Content-Type", c.contentType}};
    std::string request;
    if (c.chunked) {
        // The body is kept out of BuildRequest here and framed by hand below, as chunks take the
        // place of a Content-Length.
        headers.push_back({"Transfer-Encoding", "chunked"});
        request = BuildRequest("PUT", "/lol-perks/v1/pages", headers);
        // Two chunks show that the relay joins them. For AllBytes(3), 768 bytes, each half is 384
        // bytes and its size line reads 180 in hexadecimal. A chunked case needs at least two
        // bytes, because an empty first half would write a size of 0, which ends the body.
        size_t half = c.body.size() / 2;
        for (std::string part : {c.body.substr(0, half), c.body.substr(half)}) {
            char size[16];
            std::snprintf(size, sizeof size, "%zx\r\n", part.size());
            request += size + part + "\r\n";
        }
        request += "0\r\n\r\n";
    } else {
        request = BuildRequest("POST", "/lol-perks/v1/pages", headers, c.body);
    }
    RawReply r = Exchange(kRelayPort, request);
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "stored");

    auto logged = client->requests();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].method, c.chunked ? "PUT" : "POST");
    EXPECT_EQ(logged[0].body, c.body);
    EXPECT_EQ(logged[0].header("Content-Type"), c.contentType);
    // The relay collects the whole body before it forwards, so even a chunked one arrives with a
    // plain length, 768 in the ChunkedBinary case, and without Transfer-Encoding.
    EXPECT_EQ(logged[0].header("Content-Length"), std::to_string(c.body.size()));
    EXPECT_FALSE(logged[0].hasHeader("Transfer-Encoding"));
}

INSTANTIATE_TEST_SUITE_P(
    Relay, RequestBodies,
    testing::Values(BodyCase{"Json", "application/json", R"({"name":"符文","primaryStyleId":8100})",
                             false},
                    BodyCase{"Binary", "application/x-tolvane-bytes", AllBytes(8), false},
                    BodyCase{"LargeBinary", "application/octet-stream", AllBytes(4096), false},
                    BodyCase{"ChunkedBinary", "image/png", AllBytes(3), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RelayTest, EmptyBodiesAreForwardedAsNoBody) {
    Scenario s;
    s.route("*", "/lol-matchmaking/v1/ready-check/accept", {Response::Empty(204)});
    auto client = StartClient(s);
    EXPECT_EQ(
        Send("POST", "/lol-matchmaking/v1/ready-check/accept", DesktopHeaders(*client), "").status,
        404);
    // Unlike the POST, this DELETE carries no body at all. Both must reach the client with an
    // empty one, and both are answered 404 although the client said 204.
    EXPECT_EQ(
        Send("DELETE", "/lol-matchmaking/v1/ready-check/accept", DesktopHeaders(*client)).status,
        404);
    auto logged = client->requests();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].method, "POST");
    EXPECT_EQ(logged[0].body, "");
    EXPECT_EQ(logged[1].method, "DELETE");
    EXPECT_EQ(logged[1].body, "");
}

// Holds a request whose path ends in a slash, and the status and Location that the relay must
// answer with by itself.
struct RedirectCase {
    std::string method;
    std::string target;
    int status;
    std::string location;
};

void PrintTo(const RedirectCase& c, std::ostream* os) {
    *os << c.method << " " << c.target;
}

class TrailingSlash : public RelayTest, public testing::WithParamInterface<RedirectCase> {};

TEST_P(TrailingSlash, IsRedirectedNotForwarded) {
    const RedirectCase& c = GetParam();
    Scenario s;
    s.route("*", "/lol-summoner/v1/summoners", {Response::Text("no")});
    auto client = StartClient(s);
    std::optional<std::string> body;
    // Only POST and PUT get a body here. These are also the two methods for which a 307 is
    // expected.
    if (c.method == "POST" || c.method == "PUT") body = "{}";
    RawReply r = Send(c.method, c.target, DesktopHeaders(*client), body);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.header("Location"), c.location);
    EXPECT_TRUE(client->requests().empty());
}

// A 307 makes the caller repeat the same method and body, while many callers turn a POST into a
// GET after a 301. Any run of slashes at the end goes and the query stays: summoners///?name=x
// leads to summoners?name=x. A port path with a slash is redirected too, not answered with "ok".
// GET occurs more than once, so the index keeps the test names distinct.
INSTANTIATE_TEST_SUITE_P(
    Relay, TrailingSlash,
    testing::Values(RedirectCase{"GET", "/lol-summoner/v1/summoners/", 301,
                                 "/lol-summoner/v1/summoners"},
                    RedirectCase{"DELETE", "/lol-perks/v1/pages/", 301, "/lol-perks/v1/pages"},
                    RedirectCase{"PATCH", "/lol-champ-select/v1/session/actions/", 301,
                                 "/lol-champ-select/v1/session/actions"},
                    RedirectCase{"POST", "/lol-perks/v1/pages/", 307, "/lol-perks/v1/pages"},
                    RedirectCase{"PUT", "/lol-perks/v1/pages/", 307, "/lol-perks/v1/pages"},
                    RedirectCase{"GET", "/lol-summoner/v1/summoners///?name=x", 301,
                                 "/lol-summoner/v1/summoners?name=x"},
                    RedirectCase{"GET", "/SetPort/8443/", 301, "/SetPort/8443"}),
    [](const auto& info) { return std::to_string(info.index) + "_" + info.param.method; });

TEST_F(RelayTest, ASecondRelayEndsAtOnceAndTheFirstKeepsServing) {
    Scenario s;
    auto client = StartClient(s);
    ChildProcess second;
    second.redirectOutput(dir_ / "second-output.txt");
    // The first relay holds port 8681, so the second has to give up even though it is started with
    // the port of a live client.
    ASSERT_TRUE(second.start(PORTRELAY_BIN, {"-p", std::to_string(client->port())}, dir_.str()));
    // An empty result means that the process was still running when the wait ran out. That is
    // checked before the exit status is read.
    std::optional<int> status = second.wait(10000);
    ASSERT_TRUE(status.has_value()) << "the second relay still runs";
    EXPECT_NE(*status, 0);
    EXPECT_EQ(ReadFile(dir_ / "second-output.txt"), "");
    EXPECT_TRUE(relay_.running());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Send("GET", "/lol-gameflow/v1/gameflow-phase", DesktopHeaders(*client)).body,
                  "\"Lobby\"");
    // Five requests from the loop and no more, so the second relay sent the client nothing before
    // it ended.
    EXPECT_EQ(client->requests().size(), 5u);
}

class HostilePort : public RelayTest, public testing::WithParamInterface<std::string> {};

// A refusal must leave the old setting alone. The request after it proves this, since it can be
// answered with "Lobby" only through the port set earlier.
TEST_P(HostilePort, IsRefusedAndTheClientPortStays) {
    Scenario s;
    auto client = StartClient(s);
    RawReply r = SetPort(GetParam());
    EXPECT_EQ(r.status, 400);
    EXPECT_NE(r.body, "ok");
    EXPECT_EQ(Send("GET", "/lol-gameflow/v1/gameflow-phase", DesktopHeaders(*client)).body,
              "\"Lobby\"");
}

// A port is plain decimal digits from 1 to 65535. 0 and 65536 lie just outside, 99999999999 does
// not fit a 32-bit int, and 8443x starts with a valid number. %38%34%34%33 is 8443 when decoded
// and is refused all the same. 80%2F.. counts as one segment, so it is refused as a port and not
// forwarded as a longer path.
INSTANTIATE_TEST_SUITE_P(Relay, HostilePort,
                         testing::Values("abc", "0", "65536", "8443x", "99999999999", "-1", "+80",
                                         "%38%34%34%33", "80@evil.example", "80%2F..", "0x50",
                                         "8443%23"),
                         [](const auto& info) { return testpeers::ParamName(info.param); });

class HostileTarget : public RelayTest, public testing::WithParamInterface<std::string> {};

TEST_P(HostileTarget, IsNeverForwarded) {
    // "other" stands for any host but the client: were the target pasted
    // after "https://127.0.0.1:<port>" unchecked, it would receive these.
    Scenario mine, others;
    // The other server answers anything at all, so a request that strays to it shows up both in
    // the reply's body and in its log.
    others.routeRegex("*", ".*", {Response::Text("reached another server")});
    FakeClient& other = *StartClient(others, /*tellRelay=*/false);
    auto client = StartClient(mine);
    std::string target = GetParam();
    for (std::string from = "OTHER"; target.find(from) != std::string::npos;)
        target.replace(target.find(from), from.size(), "127.0.0.1:" + std::to_string(other.port()));

    // The headers carry the other server's own authorization, so a missing login there cannot be
    // the reason why it answered nothing.
    RawReply r = Send("GET", target, DesktopHeaders(other));
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "");
    EXPECT_TRUE(other.requests().empty());
    // The target must not reach the right client either. It is turned away as a whole, not
    // repaired and passed on.
    EXPECT_TRUE(client->requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Relay, HostileTarget,
                         testing::Values("https://OTHER/lol-x", "//OTHER/lol-x", "@OTHER/lol-x",
                                         "x@OTHER/lol-x", "\\\\OTHER\\lol-x", "/\\OTHER/lol-x", "*",
                                         "OTHER"),
                         [](const auto& info) { return testpeers::ParamName(info.param); });

TEST_F(RelayTest, ManyRequestsAtOnceAreEachAnswered) {
    Scenario s;
    // The delay keeps many requests open at the same time, which is what the test needs. With
    // instant answers the callers might hardly overlap.
    s.routeRegex("GET", "/lol-slow/[0-9]+", {Response::Text("slow").delay(300)});
    auto client = StartClient(s);
    constexpr int kCallers = 48;
    // The caller threads only count their good replies, in an atomic, and the check comes after
    // all of them have been joined.
    std::atomic<int> right{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < kCallers; ++i) {
        // The number is captured by value because the loop goes on changing it while the threads
        // start.
        callers.emplace_back([&, i] {
            RawReply r = Send("GET", "/lol-slow/" + std::to_string(i), DesktopHeaders(*client));
            if (r.status == 404 && r.body == "slow") ++right;
        });
    }
    for (auto& t : callers) t.join();
    EXPECT_EQ(right.load(), kCallers);
    size_t slow = 0;
    for (const LoggedRequest& r : client->requests()) slow += r.path.starts_with("/lol-slow/");
    // Together with the count of good replies this shows that no request was lost and none was
    // sent to the client twice.
    EXPECT_EQ(slow, static_cast<size_t>(kCallers));
}

TEST_F(RelayTest, IdleKeptAliveConnectionsDoNotHoldUpNewRequests) {
    Scenario s;
    auto client = StartClient(s);
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 100; ++i) {
        // A relay that ties a thread from a limited pool to each open connection would run out of
        // threads here, and the requests below would wait for one.
        auto c = std::make_unique<RawConnection>(kRelayPort);
        ASSERT_TRUE(c->send(
            BuildRequest("GET", "/lol-gameflow/v1/gameflow-phase", DesktopHeaders(*client))));
        // Each connection has had a full answer before it falls silent, so the relay has truly
        // taken it up and it is not just waiting to be accepted.
        ASSERT_EQ(c->read().body, "\"Lobby\"");
        idle.push_back(std::move(c));  // kept open, silent
    }
    // Within the desktop channel's own 3 s limit per request.
    for (int i = 0; i < 10; ++i) {
        RawReply r = Exchange(
            kRelayPort,
            BuildRequest("GET", "/lol-gameflow/v1/gameflow-phase", DesktopHeaders(*client)), 3000);
        EXPECT_EQ(r.body, "\"Lobby\"") << i;
    }
}

TEST_F(RelayTest, KeptAliveConnectionCarriesRequestAfterRequest) {
    Scenario s;
    auto client = StartClient(s);
    // One connection serves all twenty rounds. If the relay closed it after an answer, a later
    // send or read would fail.
    RawConnection c(kRelayPort);
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(c.send(
            BuildRequest("GET", "/lol-gameflow/v1/gameflow-phase", DesktopHeaders(*client))));
        EXPECT_EQ(c.read().body, "\"Lobby\"") << i;
    }
    EXPECT_EQ(client->requests().size(), 20u);
}

TEST_F(RelayTest, PipelinedRequestsAreAnsweredInTheirOrder) {
    Scenario s;
    auto client = StartClient(s);
    // Runs of answers made by the relay itself, longer than it writes at
    // once, with forwards between them, all sent in one piece.
    std::string pipelined;
    std::vector<std::string> expected;
    // Each round adds twelve port requests and one forward, so 39 requests go out in a single
    // send.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 12; ++i) {
            // The port is the one already set, so these requests change nothing and the forwards
            // still reach the same client.
            pipelined += BuildRequest("GET", "/SetPort/" + std::to_string(client->port()), {});
            expected.push_back("ok");
        }
        pipelined +=
            BuildRequest("GET", "/lol-gameflow/v1/gameflow-phase", DesktopHeaders(*client));
        expected.push_back("\"Lobby\"");
    }
    RawConnection c(kRelayPort);
    ASSERT_TRUE(c.send(pipelined));
    for (size_t i = 0; i < expected.size(); ++i) {
        RawReply r = c.read(5000);
        // The relay can answer a port request at once, while a forward has to wait for the client.
        // A quick answer must still not overtake a slower one that was asked for earlier.
        EXPECT_EQ(r.body, expected[i]) << i;
    }
    EXPECT_EQ(client->requests("GET", "/lol-gameflow/v1/gameflow-phase").size(), 3u);
}

TEST_F(RelayTest, UnreadableBodyIsReportedAndTheRequestGoesOnWithoutIt) {
    Scenario s;
    s.route("POST", "/lol-perks/v1/pages", {Response::Text("stored")});
    auto client = StartClient(s);
    RawConnection c(kRelayPort);
    Headers headers = DesktopHeaders(*client);
    // The header promises 100 bytes, but only the ten of "only ten b" follow.
    headers.push_back({"Content-Length", "100"});
    ASSERT_TRUE(c.send(BuildRequest("POST", "/lol-perks/v1/pages", headers) + "only ten b"));
    // Only the sending half is closed. The relay sees the end of its input, while the test can
    // still read the answer.
    c.shutdownWrite();  // the other 90 bytes never come
    ASSERT_TRUE(client->waitForRequest("POST", "/lol-perks/v1/pages"));
    auto logged = client->requests("POST", "/lol-perks/v1/pages");
    ASSERT_EQ(logged.size(), 1u);
    // The ten bytes that did arrive are not passed on. The client gets an empty body and not a cut
    // one.
    EXPECT_EQ(logged[0].body, "");
    c.read();  // the answer follows the print
    // The prefix err1: marks a request body that could not be read. Failed forwards are printed
    // without it, and other tests rely on that difference.
    EXPECT_NE(Output().find("err1:"), std::string::npos) << Output();
}

TEST_F(RelayTest, FailedForwardIsPrintedAndAnsweredEmpty) {
    // Nobody listens on this port, yet the relay accepts it with "ok". It is not tried until the
    // first forward.
    int closed = FreePort();
    ASSERT_EQ(SetPort(closed).body, "ok");
    RawReply r = Send("GET", "/lol-gameflow/v1/gameflow-phase");
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(r.body, "");
    std::string out = Output();
    EXPECT_FALSE(out.empty());
    EXPECT_EQ(out.find("err1:"), std::string::npos);
    EXPECT_EQ(out.back(), '\n');
}

// Answers of a scripted upstream, asked for one after another on one kept-
// alive caller connection (so one forwarding thread and its connection).
struct ScriptCase {
    const char* name;
    // The steps are used up one per request that reaches the upstream, not one per call, so a
    // retry takes a step of its own.
    std::vector<Step> script;                                // per upstream request
    std::vector<std::pair<std::string, std::string>> calls;  // method, expected body
    // Counts retries too. In DeadKeptAliveConnectionRetried two calls make three requests: the
    // second is dropped on the old connection and sent again on a new one.
    int upstreamRequests;
    int upstreamConnections;
    bool failurePrinted;
};

void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << c.name;
}

class ScriptedUpstream : public RelayTest, public testing::WithParamInterface<ScriptCase> {};

// Plays the calls over one caller connection, then compares how many requests and connections the
// upstream saw. These counts show reuse and retries, which the bodies alone would not.
TEST_P(ScriptedUpstream, AnswersAreReadWholeAndConnectionsKeptOrRenewed) {
    const ScriptCase& c = GetParam();
    TlsUpstream upstream(c.script);
    ASSERT_EQ(SetPort(upstream.port()).body, "ok");
    RawConnection caller(kRelayPort);
    for (size_t i = 0; i < c.calls.size(); ++i) {
        const auto& [method, expected] = c.calls[i];
        ASSERT_TRUE(caller.send(BuildRequest(method, "/lol-test/v1/raw", {{"Accept", "*/*"}})));
        RawReply r = caller.read();
        EXPECT_EQ(r.status, 404) << i;
        EXPECT_EQ(r.body, expected) << i;
    }
    EXPECT_EQ(upstream.requests(), c.upstreamRequests);
    EXPECT_EQ(upstream.connections(), c.upstreamConnections);
    std::string out = Output();
    // The check works both ways: a failure has to be printed, and a retry that succeeds has to
    // stay silent.
    EXPECT_EQ(!out.empty(), c.failurePrinted) << out;
    EXPECT_EQ(out.find("err1:"), std::string::npos);
    for (const std::string& request : upstream.rawRequests()) {
        // The upstream must get the bare path and not a full URL, in HTTP/1.1, with a Host that
        // carries the upstream's port.
        EXPECT_NE(request.find(" /lol-test/v1/raw HTTP/1.1\r\n"), std::string::npos) << request;
        EXPECT_NE(request.find("\r\nHost: 127.0.0.1:" + std::to_string(upstream.port()) + "\r\n"),
                  std::string::npos);
    }
}

// The length is worked out from the body, so Sized("next") says 4. Text given as extra must end
// with its own line break, because the Content-Length line follows directly.
std::string Sized(const std::string& body, const std::string& status = "200 OK",
                  const std::string& extra = "") {
    return "HTTP/1.1 " + status + "\r\n" + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Two chunks of 5 and 7 bytes make "hello, world". The note=x after a size and the trailer at the
// end are not content, but they must be read: bytes left over would be taken for the start of the
// next answer on this connection.
const std::string kChunked =
    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n7;note=x\r\n, world\r\n"
    "0\r\nX-Trailer: t\r\n\r\n";

// A connection is reused only after an answer whose end is known without closing. A drop is
// retried once, and only on a reused connection. In RetriedOnlyOnce the second call is dropped on
// the old connection and again on a new one, so it fails, and the third opens another: four
// requests, three connections. In CutHeadFails part of an answer had arrived, so there is no
// retry. Most cases end with a plain answer to show that the relay recovered.
INSTANTIATE_TEST_SUITE_P(
    Relay, ScriptedUpstream,
    testing::Values(
        ScriptCase{"Chunked",
                   {Step::Answer(kChunked), Step::Answer(Sized("next"))},
                   {{"GET", "hello, world"}, {"GET", "next"}},
                   2,
                   1,
                   false},
        ScriptCase{
            "UntilClose",
            {Step::Answer("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nall of it", true),
             Step::Answer(Sized("next"))},
            {{"GET", "all of it"}, {"GET", "next"}},
            2,
            2,
            false},
        ScriptCase{
            "Http10UntilClose",
            {Step::Answer("HTTP/1.0 200 OK\r\n\r\nold style", true), Step::Answer(Sized("next"))},
            {{"GET", "old style"}, {"GET", "next"}},
            2,
            2,
            false},
        ScriptCase{
            "InterimAnswersSkipped",
            {Step::Answer(
                 "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n" +
                 Sized("final")),
             Step::Answer(Sized("next"))},
            {{"POST", "final"}, {"GET", "next"}},
            2,
            1,
            false},
        ScriptCase{"HeadHasNoBody",
                   {Step::Answer("HTTP/1.1 200 OK\r\nContent-Length: 42\r\n\r\n"),
                    Step::Answer(Sized("next"))},
                   {{"HEAD", ""}, {"GET", "next"}},
                   2,
                   1,
                   false},
        ScriptCase{"NoContentHasNoBody",
                   {Step::Answer("HTTP/1.1 204 No Content\r\n\r\n"), Step::Answer(Sized("next"))},
                   {{"DELETE", ""}, {"GET", "next"}},
                   2,
                   1,
                   false},
        ScriptCase{"NotModifiedHasNoBody",
                   {Step::Answer("HTTP/1.1 304 Not Modified\r\nContent-Length: 12\r\n\r\n"),
                    Step::Answer(Sized("next"))},
                   {{"GET", ""}, {"GET", "next"}},
                   2,
                   1,
                   false},
        ScriptCase{"ConnectionCloseHonoured",
                   {Step::Answer(Sized("first", "200 OK", "Connection: close\r\n"), true),
                    Step::Answer(Sized("second"))},
                   {{"GET", "first"}, {"GET", "second"}},
                   2,
                   2,
                   false},
        ScriptCase{"IdleConnectionClosedByTheClient",
                   {Step::Answer(Sized("first"), true), Step::Answer(Sized("second"))},
                   {{"GET", "first"}, {"GET", "second"}},
                   2,
                   2,
                   false},
        ScriptCase{"DeadKeptAliveConnectionRetried",
                   {Step::Answer(Sized("first")), Step::Drop(), Step::Answer(Sized("again"))},
                   {{"POST", "first"}, {"POST", "again"}},
                   3,
                   2,
                   false},
        ScriptCase{"RetriedOnlyOnce",
                   {Step::Answer(Sized("first")), Step::Drop(), Step::Drop(),
                    Step::Answer(Sized("later"))},
                   {{"GET", "first"}, {"GET", ""}, {"GET", "later"}},
                   4,
                   3,
                   true},
        ScriptCase{"FreshConnectionDroppedIsNotRetried",
                   {Step::Drop(), Step::Answer(Sized("next"))},
                   {{"GET", ""}, {"GET", "next"}},
                   2,
                   2,
                   true},
        ScriptCase{"CutBodyFails",
                   {Step::Answer("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b", true),
                    Step::Answer(Sized("next"))},
                   {{"GET", ""}, {"GET", "next"}},
                   2,
                   2,
                   true},
        ScriptCase{
            "CutChunkFails",
            {Step::Answer("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nabc", true),
             Step::Answer(Sized("next"))},
            {{"GET", ""}, {"GET", "next"}},
            2,
            2,
            true},
        ScriptCase{
            "CutHeadFails",
            {Step::Answer(Sized("first")), Step::Answer("HTTP/1.1 200 OK\r\nContent-Le", true),
             Step::Answer(Sized("next"))},
            {{"GET", "first"}, {"GET", ""}, {"GET", "next"}},
            3,
            2,
            true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RelayTest, AnUpstreamThatChoosesHttp2IsServedOverHttp2FromThenOn) {
    // The script is empty because this upstream gives the same body to each request. It picks
    // HTTP/2 during the TLS handshake, so the relay learns of the choice only once it has
    // connected.
    TlsUpstream upstream({}, /*http2=*/true, "\"over h2\"");
    ASSERT_EQ(SetPort(upstream.port()).body, "ok");
    // Four requests but a single silent connection: the relay remembers the choice and does not
    // find it out anew for each request.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Send("GET", "/lol-gameflow/v1/gameflow-phase", {{"Accept", "*/*"}}).body,
                  "\"over h2\"")
            << i;
    EXPECT_EQ(upstream.requests(), 4);
    // Learning h2 costs the one handshake in which the client chose it.
    EXPECT_EQ(upstream.silentConnections(), 1);
    EXPECT_EQ(Output(), "");
}

}  // namespace
