#include "LOL_HTTP.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <optional>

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

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(user);
    out->insert(out->end(), reinterpret_cast<std::uint8_t*>(data), reinterpret_cast<std::uint8_t*>(data) + size * count);
    return size * count;
}

HttpResult Perform(CURL* easy, const std::string& url, const std::string& method, const std::string& body,
                   curl_slist* headers, long timeoutMs) {
    std::vector<std::uint8_t> bytes;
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
    if (method != "POST") curl_easy_setopt(easy, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &bytes);
    if (curl_easy_perform(easy) != CURLE_OK) return {};
    char* contentType = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &contentType);
    HttpResult result;
    result.text = DecodeText(bytes, contentType);
    result.bytes = std::move(bytes);
    return result;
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
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        StartRelay(port);
        g_hostPort = RelayPort;
        g_authorization = "Basic " + lol::Base64Encode("riot:" + token);
        g_client.reset();
        g_initialised = true;
        ++g_session;
    }
    // The port goes into a path: kept to one segment whatever it holds.
    std::string path = "/SetPort/" + lol::PercentEncode(port, lol::kPathSegment);
    lol::RunAsync([path] { LOL_GET(path); });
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
        return Perform(easy, client->baseUrl + path, method, body, client->headers.list, kChannelTimeoutMs);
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
        return Perform(easy.get(), url, method, body, headers.list, kWebTimeoutMs);
    } catch (...) {
        return {};
    }
}

HttpResult LOL_GET(const std::string& path) { return Http(path, "GET", ""); }
HttpResult LOL_DELETE(const std::string& path) { return Http(path, "DELETE", ""); }
HttpResult LOL_POST(const std::string& path, const std::string& text) { return Http(path, "POST", text); }
HttpResult LOL_PATCH(const std::string& path, const std::string& text) { return Http(path, "PATCH", text); }
HttpResult HTTP_GET(const std::string& url) { return Http_(url, "GET", ""); }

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
