#pragma once
// Helpers for tests that run real peers: child processes, ports, scenario
// folders for the fake game client, the fake client itself and its request
// log, and a small HTTP(S) client.
//
// Compile definitions given to every target that links `testpeers`:
//   TOLVANE_OUT_DIR   the build's out folder
//   FAKE_CLIENT_BIN   TOLVANE_OUT_DIR "/peers/LeagueClientUx"
//   FAKE_WEBSTATS_BIN TOLVANE_OUT_DIR "/peers/WebStatsSite" (the same program,
//                     run for --mode=web under a name discovery never finds)
//   PORTRELAY_BIN     TOLVANE_OUT_DIR "/Proxy/Portrelay"
//   FIXTURES_DIR      tests/fixtures in the source tree
//   SCENARIOS_DIR     tests/peers/scenarios in the source tree

#include <sys/types.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testpeers {

using HeaderList = std::vector<std::pair<std::string, std::string>>;
using EnvList = std::vector<std::pair<std::string, std::string>>;

// ---------------------------------------------------------------- TempDir
// A fresh directory under $TMPDIR (or /tmp), removed with its contents at
// destruction.
class TempDir {
  public:
    explicit TempDir(std::string_view prefix = "tolvane");
    ~TempDir();
    TempDir(TempDir&& other) noexcept;
    TempDir& operator=(TempDir&& other) noexcept;
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

  private:
    std::filesystem::path path_;
};

// Whole-file helpers (binary).
std::string ReadFile(const std::filesystem::path& file);                    // "" when missing
void WriteFile(const std::filesystem::path& file, std::string_view bytes);  // creates parent dirs

// ----------------------------------------------------------- ChildProcess
// A program started directly with fork/execv (no shell). The destructor
// terminates it if it still runs.
class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Sends the child's stdout and stderr to `file` (appended) instead of
    // the test's own; call before start().
    void redirectOutput(std::filesystem::path file) { outputFile_ = std::move(file); }

    // args excludes argv[0] (which is exe). workdir "" = the test's cwd.
    // extraEnv adds to or replaces entries of the test's environment.
    // False when the program could not be executed (nothing runs then).
    bool start(const std::string& exe, const std::vector<std::string>& args,
               const std::string& workdir = "", const EnvList& extraEnv = {});

    pid_t pid() const { return pid_; }
    bool running();  // reaps the child when it has ended

    // Waits for the end: its exit code, 128 + signal number when a signal
    // ended it, none when it still runs after timeoutMs (-1 = no limit) or
    // was never started.
    std::optional<int> wait(int timeoutMs = -1);

    // SIGTERM, then SIGKILL when it still runs after graceMs. Returns the
    // status as wait() gives it (none when nothing was started).
    std::optional<int> terminate(int graceMs = 2000);
    void kill();  // SIGKILL and reap

    std::optional<int> exitStatus() const { return status_; }

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::filesystem::path outputFile_;
};

// ------------------------------------------------------------------ ports
int FreePort();                             // an ephemeral port free right now on 127.0.0.1
bool WaitForPort(int port, int timeoutMs);  // true once 127.0.0.1:port accepts a connection
bool PortInUse(int port);                   // a connection to 127.0.0.1:port succeeds now

// --------------------------------------------------------------- Scenario
// One scripted answer of a route (see the fake client's routes.json).
struct Response {
    int status = 200;
    std::optional<std::string> body;         // "body"
    std::optional<std::string> bodyFile;     // "body_file", relative to the scenario folder
    std::optional<nlohmann::json> bodyJson;  // "body_json"
    int repeat = 1;
    int delayMs = 0;
    std::optional<std::string> contentType;  // default "application/json; charset=utf-8"
    // Hostile answers: "body_repeat" (the text `count` times, for huge or
    // deeply nested bodies), "truncate_after" (the full length announced,
    // the connection closed after that many bytes), "drip_ms" (the body sent
    // in small pieces, this long apart).
    std::optional<std::pair<std::string, long long>> bodyRepeat;
    std::optional<long long> truncateAfter;
    int dripMs = 0;

    static Response Text(std::string body, int status = 200);
    static Response Json(nlohmann::json body, int status = 200);
    static Response File(std::string name, std::string contentType = "");
    static Response Empty(int status = 200);
    static Response Repeated(std::string text, long long count, int status = 200);

    Response& times(int n) {
        repeat = n;
        return *this;
    }
    Response& delay(int ms) {
        delayMs = ms;
        return *this;
    }
    Response& type(std::string ct) {
        contentType = std::move(ct);
        return *this;
    }
    Response& code(int s) {
        status = s;
        return *this;
    }
    Response& truncated(long long afterBytes) {
        truncateAfter = afterBytes;
        return *this;
    }
    Response& drip(int ms) {
        dripMs = ms;
        return *this;
    }

    nlohmann::json toJson() const;
};

// A scenario folder: routes.json plus body files. Without a folder given it
// lives in a fresh temp dir owned by the Scenario.
class Scenario {
  public:
    Scenario();
    explicit Scenario(std::filesystem::path dir);  // an existing folder, not removed

    // A fresh temp scenario holding the routes of a ready-made one (e.g.
    // SCENARIOS_DIR "/champ-select"), its body files referenced by absolute
    // path; add to it, then write().
    static Scenario CopyOf(const std::filesystem::path& sharedDir);

    // Exact path; query, when given, must equal the raw query string.
    Scenario& route(std::string method, std::string path, std::vector<Response> responses,
                    std::optional<std::string> query = std::nullopt);
    // Like route(), but ahead of every route so far, so it wins the match.
    Scenario& routeFirst(std::string method, std::string path, std::vector<Response> responses,
                         std::optional<std::string> query = std::nullopt);
    // path_regex must match the whole (raw) path.
    Scenario& routeRegex(std::string method, std::string pathRegex, std::vector<Response> responses,
                         std::optional<std::string> query = std::nullopt);
    // Writes a body file into the folder now.
    Scenario& file(const std::string& name, std::string_view bytes);
    // Copies a file (e.g. FIXTURES_DIR "/client/summoner-by-id.1.json") in as `name`.
    Scenario& copy(const std::string& name, const std::filesystem::path& from);
    Scenario& clear();  // forget every route (files stay)

    // Writes routes.json atomically (temp file + rename), so a running fake
    // client picks it up whole. Call again after changes to switch scenarios.
    void write() const;

    nlohmann::json routesJson() const;
    const std::filesystem::path& dir() const { return dir_; }

  private:
    std::optional<TempDir> temp_;
    std::filesystem::path dir_;
    nlohmann::json routes_ = nlohmann::json::array();
};

// ------------------------------------------------------- request log
struct LoggedRequest {
    std::string method;
    std::string target;  // raw request target: path?query
    std::string path;
    std::string query;
    HeaderList headers;  // names as received, in wire order
    std::string body;    // exact bytes
    int status = 0;      // what the fake client answered

    // First value of the header, name compared case-insensitively; "" when absent.
    std::string header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
};

std::vector<LoggedRequest> ReadRequestLog(const std::filesystem::path& file);

// ------------------------------------------------------------- FakeClient
// The arguments the real client carries, in its forms: the ones discovery
// reads and a few it ignores.
std::vector<std::string> RealClientArgs(int port, const std::string& token);

struct FakeClientOptions {
    std::string mode = "client";  // client | livedata | web
    std::string token = "tolvane-test-token";
    int port = 0;                        // 0 = a free ephemeral port
    std::vector<std::string> extraArgs;  // appended to the command line
    std::string workdir;                 // "" = the test's cwd
};

// The fake game client running with a scenario, started with the real
// client's argument forms:
//   --riotclient-auth-token=x --riotclient-app-port=1 --app-port=N
//   --remoting-auth-token=T --app-pid=1 --region=TW --locale=zh_TW
//   "--install-directory=C:/Riot Games/League of Legends"
//   --scenario=DIR --request-log=FILE --mode=M --cert-file=FILE
// The constructor returns once it listens; it throws std::runtime_error
// when it cannot start. The destructor stops it.
class FakeClient {
  public:
    explicit FakeClient(const Scenario& scenario, FakeClientOptions options = {});
    explicit FakeClient(std::filesystem::path scenarioDir, FakeClientOptions options = {});
    ~FakeClient();
    FakeClient(const FakeClient&) = delete;
    FakeClient& operator=(const FakeClient&) = delete;

    int port() const { return port_; }
    const std::string& token() const { return options_.token; }
    std::string authorization() const;  // "Basic " + base64("riot:" + token)
    std::string baseUrl() const;        // "https://127.0.0.1:" + port
    const std::vector<std::string>& args() const { return args_; }
    const std::filesystem::path& logFile() const { return logFile_; }
    std::filesystem::path certFile() const { return certFile_; }  // PEM of its certificate
    ChildProcess& process() { return process_; }

    std::vector<LoggedRequest> requests() const;
    std::vector<LoggedRequest> requests(std::string_view method, std::string_view path) const;
    // Waits until at least n requests (matching method and path when given)
    // are logged; returns whether they were.
    bool waitForRequests(size_t n, int timeoutMs = 10000) const;
    bool waitForRequest(std::string_view method, std::string_view path,
                        int timeoutMs = 10000) const;

    void stop();  // SIGTERM (then SIGKILL) and wait

  private:
    void launch(const std::filesystem::path& scenarioDir);

    FakeClientOptions options_;
    TempDir logDir_{"fakeclient"};
    std::filesystem::path logFile_;
    std::filesystem::path certFile_;
    std::vector<std::string> args_;
    int port_ = 0;
    ChildProcess process_;
};

std::string BasicAuth(std::string_view user,
                      std::string_view password);  // "Basic " + base64(user:password)
std::string Base64(std::string_view bytes);
std::string Base64Decode(std::string_view text);

// ----------------------------------------------------- HTTP(S) requests
struct HttpReply {
    long status = 0;  // 0 when no answer came
    std::string body;
    HeaderList headers;  // of the final answer
    std::string error;   // transport error text, "" on success

    bool ok() const { return error.empty(); }
    std::string header(std::string_view name) const;  // case-insensitive, "" when absent
};

struct HttpOptions {
    std::string method = "GET";
    HeaderList headers;
    std::optional<std::string> body;
    int timeoutMs = 10000;
    bool followRedirects = false;
    bool http2 = false;  // offer HTTP/2 (ALPN) instead of HTTP/1.1 only
};

// libcurl; HTTPS certificates are not verified (the peers' are self-signed).
HttpReply Request(const std::string& url, const HttpOptions& options = {});
HttpReply HttpsGet(const std::string& url, const HeaderList& headers = {});

}  // namespace testpeers
