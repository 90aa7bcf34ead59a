#include "LOL_HTTP.h"

#include <curl/curl.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <chrono>
#include <thread>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "core/Executor.h"
#include "json/Base64.h"
#include "platform/Win32Api.h"
#include "text/Utf.h"

namespace LOL_HTTP {
namespace {

constexpr long kChannelTimeoutMs = 3000;
constexpr long kWebTimeoutMs = 120000;
// No answer of the client or the web is near this; a larger one is refused.
constexpr std::size_t kMaxAnswerBytes = std::size_t(32) << 20;
constexpr int kRelayStartMs = 3000;
constexpr const char* kRelayPort = "8681";
constexpr const char* kWebReferrer = "https://www.op.gg/";
#ifdef _WIN32
constexpr const char* kRelayProgram = "/Proxy/Portrelay.exe";
#else
constexpr const char* kRelayProgram = "/Proxy/Portrelay";
#endif

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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
std::optional<Win32Api::Process> g_process;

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

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// ---- text decoding ----

// UTF-8 as received, with every malformed sequence replaced by U+FFFD so
// the text is always valid UTF-8.
std::string FromUtf8(const std::uint8_t* p, std::size_t n) {
    std::string out;
    out.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        std::uint8_t b = p[i];
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        std::size_t len = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
        if (len == 0 || i + len > n) {
            lol::AppendUtf8(out, 0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = b & (0xFF >> (len + 1));
        bool ok = true;
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (ok && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
            ok = false;
        if (!ok) {
            lol::AppendUtf8(out, 0xFFFD);
            ++i;
            continue;
        }
        out.append(reinterpret_cast<const char*>(p + i), len);
        i += len;
    }
    return out;
}

std::string FromUtf16(const std::uint8_t* p, std::size_t n, bool bigEndian) {
    std::string out = lol::Utf16BytesToUtf8(p, n, bigEndian);
    if (n % 2) lol::AppendUtf8(out, 0xFFFD);
    return out;
}

std::string Lower(std::string s);

#ifdef _WIN32
// Any other charset through the Windows code pages; none when unknown.
std::optional<std::string> FromCharset(const std::uint8_t* p, std::size_t n, const std::string& charset) {
    static const std::pair<const char*, UINT> pages[] = {
        {"gbk", 936},          {"gb2312", 936},      {"gb18030", 54936},   {"big5", 950},
        {"shift_jis", 932},    {"euc-kr", 51949},    {"euc-jp", 20932},    {"iso-8859-1", 28591},
        {"latin1", 28591},     {"windows-1252", 1252}, {"us-ascii", 20127}, {"utf-32le", 12000},
        {"koi8-r", 20866},     {"windows-1251", 1251},
    };
    std::string name = Lower(charset);
    UINT page = 0;
    for (auto& [n2, cp] : pages)
        if (name == n2) page = cp;
    if (page == 0 || n == 0) return page == 0 ? std::nullopt : std::optional<std::string>(std::string());
    if (page == 12000) {
        std::string out;
        for (std::size_t i = 0; i + 3 < n; i += 4)
            lol::AppendUtf8(out, static_cast<char32_t>(p[i] | (p[i + 1] << 8) | (p[i + 2] << 16) | (p[i + 3] << 24)));
        return out;
    }
    int wn = MultiByteToWideChar(page, 0, reinterpret_cast<const char*>(p), static_cast<int>(n), nullptr, 0);
    if (wn <= 0) return std::nullopt;
    std::wstring w(static_cast<std::size_t>(wn), L'\0');
    MultiByteToWideChar(page, 0, reinterpret_cast<const char*>(p), static_cast<int>(n), w.data(), wn);
    int un = WideCharToMultiByte(CP_UTF8, 0, w.data(), wn, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(un), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), wn, out.data(), un, nullptr, nullptr);
    return out;
}
#else
// Any other charset through iconv; none when iconv does not know it.
std::optional<std::string> FromCharset(const std::uint8_t* p, std::size_t n, const std::string& charset) {
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    char* in = const_cast<char*>(reinterpret_cast<const char*>(p));
    std::size_t inLeft = n;
    char buffer[4096];
    while (inLeft > 0) {
        char* o = buffer;
        std::size_t oLeft = sizeof buffer;
        std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buffer, sizeof buffer - oLeft);
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) continue;
            lol::AppendUtf8(out, 0xFFFD);
            if (errno == EINVAL) break;  // cut short at the end
            ++in;                        // a byte that does not belong here
            --inLeft;
        }
    }
    iconv_close(cd);
    return out;
}

#endif

std::string Lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string CharsetOf(const char* contentType) {
    if (!contentType) return {};
    std::string ct = contentType;
    std::string lower = Lower(ct);
    std::size_t pos = 0;
    while ((pos = lower.find("charset", pos)) != std::string::npos) {
        std::size_t i = pos + 7;
        bool atParam = pos > 0 && (lower[pos - 1] == ';' || lower[pos - 1] == ' ' || lower[pos - 1] == '\t');
        while (i < lower.size() && (lower[i] == ' ' || lower[i] == '\t')) ++i;
        if (!atParam || i >= lower.size() || lower[i] != '=') {
            pos += 7;
            continue;
        }
        ++i;
        while (i < lower.size() && (lower[i] == ' ' || lower[i] == '\t')) ++i;
        std::string value;
        if (i < ct.size() && ct[i] == '"') {
            auto close = ct.find('"', i + 1);
            value = ct.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
        } else {
            auto stop = ct.find_first_of("; \t", i);
            value = ct.substr(i, stop == std::string::npos ? std::string::npos : stop - i);
        }
        return value;
    }
    return {};
}

// The body as text: a byte-order mark decides first, then the charset that
// the response names, else UTF-8. An unknown charset reads as UTF-8.
std::string DecodeText(const std::vector<std::uint8_t>& body, const char* contentType) {
    const std::uint8_t* p = body.data();
    std::size_t n = body.size();
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return FromUtf8(p + 3, n - 3);
    if (n >= 4 && p[0] == 0xFF && p[1] == 0xFE && p[2] == 0 && p[3] == 0)
        return FromCharset(p + 4, n - 4, "UTF-32LE").value_or(std::string());
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) return FromUtf16(p + 2, n - 2, false);
    if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) return FromUtf16(p + 2, n - 2, true);

    std::string charset = Lower(CharsetOf(contentType));
    if (charset.empty() || charset == "utf-8" || charset == "utf8") return FromUtf8(p, n);
    if (charset == "utf-16" || charset == "utf-16le" || charset == "unicode") return FromUtf16(p, n, false);
    if (charset == "utf-16be" || charset == "unicodefffe") return FromUtf16(p, n, true);
    if (charset == "utf-32") charset = "UTF-32LE";
    if (auto text = FromCharset(p, n, charset)) return *text;
    return FromUtf8(p, n);
}

// ---- one exchange ----

void LogQuietly(const std::string& line) {
    try {
        LOL_JSON::Log(line);
    } catch (...) {
    }
}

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

Outcome Perform(CURL* easy, const std::string& url, const std::string& method, const std::string& body,
                curl_slist* headers, long timeoutMs) {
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
    if (method != "POST") curl_easy_setopt(easy, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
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
            std::string h = Lower(host);
            loopback = h == "localhost" || h == "127.0.0.1";
            curl_free(host);
        }
    }
    curl_url_cleanup(u);
    return loopback;
}

// The port goes into a path: kept to one segment whatever it holds.
std::string EscapeSegment(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

void StartRelay(const std::string& port) {
    if (g_process && !Win32Api::HasExited(*g_process)) return;
    if (g_process) {
        // Asking whether it has ended reaped it; a new one takes its place.
        LogQuietly("中转程序已退出,重新启动:InitHttp");
        g_process.reset();
    }
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    std::string workdir;
    if (!ec) {
        auto u8 = cwd.u8string();
        workdir.assign(reinterpret_cast<const char*>(u8.data()), u8.size());
    }
    g_process = Win32Api::Start(workdir + kRelayProgram, {"-p", port}, workdir);
    if (!g_process) {
        // The program goes on without a relay; its requests give the empty
        // result until a later initialisation manages to start it.
        try {
            LOL_JSON::Log("启动中转程序失败:InitHttp");
        } catch (...) {
        }
    }
}

}  // namespace

bool WaitForRelay(int timeoutMs) {
    GlobalInit();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            if (!g_process || Win32Api::HasExited(*g_process)) return false;
        }
        std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
        if (!easy) return false;
        curl_easy_setopt(easy.get(), CURLOPT_URL, (std::string("http://127.0.0.1:") + kRelayPort + "/").c_str());
        curl_easy_setopt(easy.get(), CURLOPT_CONNECT_ONLY, 1L);
        curl_easy_setopt(easy.get(), CURLOPT_PROXY, "");
        curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy.get(), CURLOPT_CONNECTTIMEOUT_MS, 200L);
        if (curl_easy_perform(easy.get()) == CURLE_OK) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void InitHttp(const std::string& port, const std::string& token) {
    GlobalInit();
    bool started = false;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        started = !g_process;
        StartRelay(port);
        started = started && g_process;
        g_hostPort = kRelayPort;
        g_authorization = "Basic " + lol::Base64Encode("riot:" + token);
        g_client.reset();
        g_initialised = true;
    }
    std::string path = "/SetPort/" + EscapeSegment(port);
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
        if (started) WaitForRelay(kRelayStartMs);
        // One at a time, and only the latest: a request that waited for a
        // relay to listen must not land after a newer client's port.
        std::lock_guard<std::mutex> sending(ports.sending);
        if (generation == ports.generation.load()) LOL_GET(path);
    });
}

bool WaitForPortRequest(int timeoutMs) {
    PortRequests& ports = Ports();
    std::unique_lock<std::mutex> lock(ports.mutex);
    return ports.done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return ports.pending == 0; });
}

bool RelayEnded() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_process && Win32Api::HasExited(*g_process);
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
        Outcome outcome =
            Perform(easy, client->baseUrl + path, method, body, client->headers.list, kChannelTimeoutMs);
        if (!outcome.failure.empty()) LogQuietly("请求失败:" + method + " " + path + ":" + outcome.failure);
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
        if (outcome.failure.starts_with("应答超过")) LogQuietly("请求失败:" + method + " " + url + ":" + outcome.failure);
        return std::move(outcome.result);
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

std::optional<std::int32_t> process() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_process) return std::nullopt;
    return g_process->Id;
}

}  // namespace LOL_HTTP
