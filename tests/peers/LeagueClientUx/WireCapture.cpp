#include "WireCapture.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace {

std::atomic<bool> g_enabled{false};
std::mutex g_mutex;
std::unordered_map<const SSL*, std::string> g_bytes;

// Requests are read whole before their handler runs; a cap only guards
// against a peer that streams a huge body we would never log anyway.
constexpr size_t kMaxKept = 64u << 20;

using ReadFn = int (*)(SSL*, void*, int);
using FreeFn = void (*)(SSL*);

ReadFn RealRead() {
    static ReadFn fn = reinterpret_cast<ReadFn>(dlsym(RTLD_NEXT, "SSL_read"));
    return fn;
}
FreeFn RealFree() {
    static FreeFn fn = reinterpret_cast<FreeFn>(dlsym(RTLD_NEXT, "SSL_free"));
    return fn;
}

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

}  // namespace

// The program's own definitions take precedence over libssl's for the calls
// that libcpp-httplib makes; both pass straight through to libssl.
extern "C" int SSL_read(SSL* ssl, void* buf, int num) {
    int n = RealRead()(ssl, buf, num);
    if (n > 0 && g_enabled.load(std::memory_order_relaxed)) {
        std::lock_guard lock(g_mutex);
        std::string& kept = g_bytes[ssl];
        if (kept.size() < kMaxKept)
            kept.append(static_cast<const char*>(buf), static_cast<size_t>(n));
    }
    return n;
}

extern "C" void SSL_free(SSL* ssl) {
    if (ssl && g_enabled.load(std::memory_order_relaxed)) {
        std::lock_guard lock(g_mutex);
        g_bytes.erase(ssl);
    }
    RealFree()(ssl);
}

namespace wire {

void Enable() {
    g_enabled = true;
}

std::optional<HeaderList> TakeHeaders(const SSL* ssl, const std::string& method,
                                      const std::string& target) {
    std::string bytes;
    {
        std::lock_guard lock(g_mutex);
        auto it = g_bytes.find(ssl);
        if (it == g_bytes.end()) return std::nullopt;
        bytes.swap(it->second);
    }
    // The last request line of this request wins: anything before it belongs
    // to a request that httplib refused without a handler.
    const std::string line = method + " " + target + " HTTP/";
    size_t at = std::string::npos;
    for (size_t pos = bytes.find(line); pos != std::string::npos; pos = bytes.find(line, pos + 1)) {
        if (pos == 0 || bytes[pos - 1] == '\n') at = pos;
    }
    if (at == std::string::npos) return std::nullopt;
    size_t end = bytes.find("\r\n\r\n", at);
    if (end == std::string::npos) return std::nullopt;
    size_t pos = bytes.find("\r\n", at) + 2;

    HeaderList headers;
    while (pos < end + 2) {
        size_t eol = bytes.find("\r\n", pos);
        std::string_view raw(bytes.data() + pos, eol - pos);
        size_t colon = raw.find(':');
        if (colon != std::string_view::npos)
            headers.emplace_back(std::string(raw.substr(0, colon)), Trim(raw.substr(colon + 1)));
        pos = eol + 2;
    }
    return headers;
}

}  // namespace wire
