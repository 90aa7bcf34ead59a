#include "LOL_HTTP.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/Executor.h"
#include "http/Curl.h"
#include "http/Relay.h"
#include "json/Base64.h"
#include "text/Ascii.h"
#include "text/Charset.h"
#include "text/PercentEncode.h"

namespace LOL_HTTP {
namespace {

using curl::EasyDeleter;
using curl::GlobalInit;

constexpr long kChannelTimeoutMs = 3000;
constexpr long kWebTimeoutMs = 120000;
constexpr const char* kWebReferrer = "https://www.op.gg/";
// No answer of the client or the web is near this; a larger one is refused.
constexpr std::size_t kMaxAnswerBytes = std::size_t(32) << 20;
constexpr int kRelayStartMs = 10000;

// Port requests still on their way, for those who must not overtake them.
// Never destroyed: a port request may still finish while the process exits.
struct PortRequests {
    std::mutex mutex;
    std::condition_variable done;
    int pending = 0;
    std::mutex sending;
    std::atomic<std::uint64_t> generation{0};
};
PortRequests& Ports() {
    static PortRequests* ports = new PortRequests;
    return *ports;
}

struct HeaderList {
    curl_slist* list = nullptr;
    HeaderList() = default;
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;
    ~HeaderList() { curl_slist_free_all(list); }
    void add(const std::string& line) {
        if (curl_slist* next = curl_slist_append(list, line.c_str())) list = next;
    }
};

// The shared client of the channel: its headers and address, fixed when it
// is built. Each initialisation drops it; the next request builds a new one.
struct ChannelClient {
    std::uint64_t generation = 0;
    std::string baseUrl;
    HeaderList headers;
};

// The channel values and the shared client change together under g_mutex.
std::mutex g_mutex;
bool g_initialised = false;
std::string g_hostPort;
std::string g_authorization;
std::shared_ptr<const ChannelClient> g_client;
std::uint64_t g_generation = 0;
// Counts InitHttp calls; see Session().
std::uint64_t g_session = 0;

std::shared_ptr<const ChannelClient> BuildClient() {
    auto client = std::make_shared<ChannelClient>();
    client->generation = ++g_generation;
    client->baseUrl = "http://127.0.0.1:" + g_hostPort;
    client->headers.add("User-Agent: LeagueOfLegendsClient/12.7.433.4138 (CEF 91)");
    client->headers.add("Referer: https://127.0.0.1:" + g_hostPort + "/index.html");
    client->headers.add("authorization: " + g_authorization);
    client->headers.add("Accept: application/json");
    client->headers.add("Content-Type: application/json");
    client->headers.add("Expect:");
    return client;
}

// One easy handle per thread keeps connections to the relay alive without
// two threads ever sharing a handle. A new client generation gets a new
// handle, as a fresh client has fresh connections.
struct ThreadHandle {
    CURL* easy = nullptr;
    std::uint64_t generation = 0;
    ~ThreadHandle() {
        if (easy) curl_easy_cleanup(easy);
    }
    CURL* get(std::uint64_t gen) {
        if (easy && generation == gen) {
            curl_easy_reset(easy);
            return easy;
        }
        if (easy) curl_easy_cleanup(easy);
        easy = curl_easy_init();
        generation = gen;
        return easy;
    }
};
thread_local ThreadHandle t_handle;

using lol::DecodeText;

// ---- one exchange ----

struct Received {
    std::vector<std::uint8_t> bytes;
    bool tooLarge = false;
};

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* out = static_cast<Received*>(user);
    const std::size_t n = size * count;
    if (out->bytes.size() + n > kMaxAnswerBytes) {
        // Refusing the data ends the transfer: no answer grows without bound.
        out->tooLarge = true;
        return 0;
    }
    out->bytes.insert(out->bytes.end(), reinterpret_cast<std::uint8_t*>(data),
                      reinterpret_cast<std::uint8_t*>(data) + n);
    return n;
}

int RefuseLargeBody(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Received*>(user)->tooLarge ? 1 : 0;
}

// What a failed exchange is, for its log line; empty on success.
struct Outcome {
    HttpResult result;
    std::string failure;
};

Outcome Perform(CURL* easy, const std::string& url, const std::string& method,
                const std::string& body, curl_slist* headers, long timeoutMs) {
    Received received;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    // Every request carries its (possibly empty) JSON content, GET included.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method == "HEAD") curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    // A redirect repeats the request with its method and content; libcurl
    // would drop the content of any method on a 301 or 302. Only a POST
    // turns into a GET there, and the relay answers a POST with 307.
    if (method != "POST")
        curl_easy_setopt(easy, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &received);
    // An announced length over the limit is refused before any byte arrives.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxAnswerBytes));
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &RefuseLargeBody);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &received);
    const CURLcode code = curl_easy_perform(easy);
    if (code != CURLE_OK) {
        Outcome failed;
        failed.failure = received.tooLarge || code == CURLE_FILESIZE_EXCEEDED
                             ? "应答超过" + std::to_string(kMaxAnswerBytes >> 20) + "MB"
                             : std::string(curl_easy_strerror(code));
        return failed;
    }
    char* contentType = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &contentType);
    Outcome done;
    done.result.text = DecodeText(received.bytes, contentType);
    done.result.bytes = std::move(received.bytes);
    return done;
}

bool IsLoopbackHost(const std::string& url) {
    CURLU* u = curl_url();
    if (!u) return false;
    bool loopback = false;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        char* host = nullptr;
        if (curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK && host) {
            std::string h = lol::AsciiLower(host);
            loopback = h == "localhost" || h == "127.0.0.1";
            curl_free(host);
        }
    }
    curl_url_cleanup(u);
    return loopback;
}

}  // namespace

void InitHttp(const std::string& port, const std::string& token) {
    GlobalInit();
    bool started = false;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        started = StartRelay(port);
        g_hostPort = RelayPort;
        g_authorization = "Basic " + lol::Base64Encode("riot:" + token);
        g_client.reset();
        g_initialised = true;
        ++g_session;
    }
    // The port goes into a path: kept to one segment whatever it holds.
    std::string path = "/SetPort/" + lol::PercentEncode(port, lol::kPathSegment);
    // A relay started just now takes a moment to listen; its port request
    // waits for that instead of getting lost.
    PortRequests& ports = Ports();
    {
        std::lock_guard<std::mutex> lock(ports.mutex);
        ++ports.pending;
    }
    const std::uint64_t generation = ++ports.generation;
    lol::RunAsync([path, started, generation] {
        PortRequests& ports = Ports();
        struct Done {
            PortRequests& ports;
            ~Done() {
                std::lock_guard<std::mutex> lock(ports.mutex);
                --ports.pending;
                ports.done.notify_all();
            }
        } done{ports};
        // One at a time, and only the latest: a request that waited for a
        // relay to listen must not land after a newer client's port. A relay
        // started just now may take a while on a busy machine: its port
        // request is repeated until it is taken, for a bounded time.
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kRelayStartMs);
        for (;;) {
            if (started) WaitForRelay(kRelayStartMs);
            {
                std::lock_guard<std::mutex> sending(ports.sending);
                if (generation != ports.generation.load()) return;
                if (LOL_GET(path).text == "ok" || !started ||
                    std::chrono::steady_clock::now() >= until)
                    return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
}

bool WaitForPortRequest(int timeoutMs) {
    PortRequests& ports = Ports();
    std::unique_lock<std::mutex> lock(ports.mutex);
    return ports.done.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return ports.pending == 0; });
}

HttpResult Http(const std::string& path, const std::string& method, const std::string& body) {
    try {
        std::shared_ptr<const ChannelClient> client;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            if (!g_initialised) return {};
            if (!g_client) g_client = BuildClient();
            client = g_client;
        }
        CURL* easy = t_handle.get(client->generation);
        if (!easy) return {};
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
        curl_easy_setopt(easy, CURLOPT_PROXY, "");  // the relay is on this machine
        // The relay answers a path with a trailing slash by a redirect to
        // the trimmed path; follow it, on the relay only.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 50L);
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http");
        Outcome outcome = Perform(easy, client->baseUrl + path, method, body, client->headers.list,
                                  kChannelTimeoutMs);
        if (!outcome.failure.empty())
            LOL_JSON::LogQuietly("请求失败:" + method + " " + path + ":" + outcome.failure);
        return std::move(outcome.result);
    } catch (...) {
        return {};
    }
}

HttpResult Http_(const std::string& url, const std::string& method, const std::string& body) {
    try {
        GlobalInit();
        std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
        if (!easy) return {};
        HeaderList headers;
        headers.add("Accept: application/json");
        headers.add(std::string("Referer: ") + kWebReferrer);
        headers.add("Content-Type: application/json");
        headers.add("Expect:");
        curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "http,https");
        if (IsLoopbackHost(url)) {
            // The live-data API on this machine presents the game's own
            // certificate, which no store holds. Accept it there only, and
            // follow no redirect away from it.
            curl_easy_setopt(easy.get(), CURLOPT_SSL_VERIFYPEER, 0L);
            curl_easy_setopt(easy.get(), CURLOPT_SSL_VERIFYHOST, 0L);
            curl_easy_setopt(easy.get(), CURLOPT_PROXY, "");
        } else {
            curl_easy_setopt(easy.get(), CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(easy.get(), CURLOPT_MAXREDIRS, 50L);
            curl_easy_setopt(easy.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        }
        Outcome outcome = Perform(easy.get(), url, method, body, headers.list, kWebTimeoutMs);
        // No game running leaves the live-data address unreachable; that is
        // no failure worth a line, an answer refused for its size is.
        if (outcome.failure.starts_with("应答超过"))
            LOL_JSON::LogQuietly("请求失败:" + method + " " + url + ":" + outcome.failure);
        return std::move(outcome.result);
    } catch (...) {
        return {};
    }
}

HttpResult LOL_GET(const std::string& path) {
    return Http(path, "GET", "");
}
HttpResult LOL_DELETE(const std::string& path) {
    return Http(path, "DELETE", "");
}
HttpResult LOL_POST(const std::string& path, const std::string& text) {
    return Http(path, "POST", text);
}
HttpResult LOL_PATCH(const std::string& path, const std::string& text) {
    return Http(path, "PATCH", text);
}
HttpResult HTTP_GET(const std::string& url) {
    return Http_(url, "GET", "");
}

std::string host_Port() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_hostPort;
}

std::string authorization() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_authorization;
}

std::uint64_t Session() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_session;
}

}  // namespace LOL_HTTP
