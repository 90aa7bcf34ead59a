#include "Upstream.h"

#include <curl/curl.h>

#include <algorithm>

#include "Limits.h"

namespace relay {
namespace {

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + ('a' - 'A')) : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + ('a' - 'A')) : b[i];
        if (x != y) return false;
    }
    return true;
}

bool HasHeader(const Outbound& request, std::string_view name) {
    for (const auto& [key, value] : request.headers) {
        if (SameName(key, name)) return true;
    }
    return false;
}

bool CarriesContent(const std::string& method) {
    for (const char* bare : {"GET", "HEAD", "DELETE", "OPTIONS", "TRACE", "CONNECT"}) {
        if (method == bare) return false;
    }
    return true;
}

// The options that every forward shares, set once per handle.
CURL* NewHandle() {
    CURL* easy = curl_easy_init();
    if (!easy) return nullptr;
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    // h2 or HTTP/1.1, as the client picks by ALPN.
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, kUpstreamConnectMs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, kUpstreamAnswerMs);
    // The game client signs its own certificate, which no store holds; the
    // host is always 127.0.0.1 (LoopbackUrl).
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
    return easy;
}

}  // namespace

Transfer::Progress Transfer::Take(bool streaming) {
    Progress p;
    bool resume;
    {
        std::lock_guard lock(mutex_);
        p.bytes.swap(bytes_);
        p.length = length_;
        p.done = done_;
        p.ok = ok_;
        p.error = error_;
        streaming_ = streaming;
        told_ = false;
        resume = paused_ && !done_;
    }
    if (resume) owner_->Resume(shared_from_this());
    return p;
}

void Transfer::Tell() {
    if (told_ || !notify_) return;
    told_ = true;
    notify_();
}

size_t Transfer::OnBody(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    size_t n = size * count;
    std::lock_guard lock(t->mutex_);
    if (t->bytes_.empty() && t->length_ < 0) {
        curl_off_t length = -1;
        curl_easy_getinfo(static_cast<CURL*>(t->easy_), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T,
                          &length);
        t->length_ = length;
    }
    if (t->bytes_.size() >= kStreamFrom) {
        // The caller reads slower than the client sends: wait for it.
        t->paused_ = true;
        t->Tell();
        return CURL_WRITEFUNC_PAUSE;
    }
    t->bytes_.append(data, n);
    if (t->streaming_ || t->bytes_.size() >= kStreamFrom) t->Tell();
    return n;
}

size_t Transfer::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    size_t n = size * count;
    if (n == 2 && data[0] == '\r' && data[1] == '\n') {
        long status = 0;
        curl_easy_getinfo(static_cast<CURL*>(t->easy_), CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200) t->headEnded_ = true;
    }
    return n;
}

void Upstream::GlobalInit() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

Upstream::Upstream() {
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, 256L);
    multi_ = multi;
    thread_ = std::thread([this] { Run(); });
    thread_.detach();
}

std::shared_ptr<Transfer> Upstream::Start(Outbound request, std::function<void()> notify) {
    auto transfer = std::make_shared<Transfer>();
    transfer->owner_ = this;
    transfer->request_ = std::move(request);
    transfer->notify_ = std::move(notify);
    {
        std::lock_guard lock(mutex_);
        starting_.push_back(transfer);
    }
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    return transfer;
}

void Upstream::Resume(const std::shared_ptr<Transfer>& transfer) {
    {
        std::lock_guard lock(mutex_);
        // Found again among the active ones on the upstream's thread.
        resuming_.push_back(transfer);
    }
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void Upstream::Begin(const std::shared_ptr<Transfer>& transfer) {
    CURL* easy = nullptr;
    if (!idleHandles_.empty()) {
        easy = static_cast<CURL*>(idleHandles_.back());
        idleHandles_.pop_back();
    } else {
        easy = NewHandle();
    }
    Transfer& t = *transfer;
    if (!easy) {
        std::lock_guard lock(t.mutex_);
        t.done_ = true;
        t.error_ = "curl_easy_init failed";
        t.Tell();
        t.notify_ = nullptr;
        return;
    }
    t.easy_ = easy;
    const Outbound& request = t.request_;
    curl_slist* headers = nullptr;
    auto add = [&](const std::string& line) {
        if (curl_slist* grown = curl_slist_append(headers, line.c_str())) headers = grown;
    };
    for (const auto& [name, value] : request.headers) {
        // "Name;" is libcurl's way to send a header with an empty value.
        add(value.empty() ? name + ";" : name + ": " + value);
    }
    // Keep libcurl from adding headers that the caller did not send.
    if (!HasHeader(request, "Accept")) add("Accept:");
    if (!HasHeader(request, "Content-Type")) add("Content-Type:");
    add("Expect:");
    t.headerList_ = headers;

    curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorText_);
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    // The method and body options of the handle's previous request go.
    curl_easy_setopt(easy, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (request.method == "HEAD") curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    if (request.hasBody) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
    } else if (CarriesContent(request.method)) {
        // Without a body these methods still say "Content-Length: 0", as
        // HTTP clients do; a server would otherwise wait for the close.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    active_.push_back(transfer);
    curl_multi_add_handle(static_cast<CURLM*>(multi_), easy);
}

void Upstream::Finish(Transfer* t, int code) {
    CURL* easy = static_cast<CURL*>(t->easy_);
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), easy);
    // The handle outlives the transfer; it must not point at it.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, nullptr);
    curl_slist_free_all(static_cast<curl_slist*>(t->headerList_));
    t->headerList_ = nullptr;
    t->easy_ = nullptr;
    idleHandles_.push_back(easy);

    std::function<void()> notify;
    {
        std::lock_guard lock(t->mutex_);
        t->done_ = true;
        // libcurl takes an answer cut inside its head, after the status
        // line, for a whole one without a body.
        t->ok_ = code == CURLE_OK && t->headEnded_;
        if (!t->ok_) {
            t->error_ = code != CURLE_OK
                            ? (t->errorText_[0] ? t->errorText_
                                                : curl_easy_strerror(static_cast<CURLcode>(code)))
                            : "the client's answer ended inside its head";
            t->bytes_.clear();
        }
        t->told_ = false;
        t->Tell();
        // The connection is held by its callback; let it go.
        notify.swap(t->notify_);
    }
    auto it = std::find_if(active_.begin(), active_.end(),
                           [t](const std::shared_ptr<Transfer>& a) { return a.get() == t; });
    if (it != active_.end()) {
        *it = std::move(active_.back());
        active_.pop_back();
    }
}

void Upstream::Run() {
    CURLM* multi = static_cast<CURLM*>(multi_);
    std::vector<std::shared_ptr<Transfer>> starting, resuming;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            starting.swap(starting_);
            resuming.swap(resuming_);
        }
        for (auto& t : starting) Begin(t);
        starting.clear();
        for (auto& r : resuming) {
            Transfer* t = r.get();
            bool known =
                std::any_of(active_.begin(), active_.end(),
                            [t](const std::shared_ptr<Transfer>& a) { return a.get() == t; });
            if (!known) continue;
            bool resume;
            {
                std::lock_guard lock(t->mutex_);
                resume = t->paused_ && t->bytes_.size() < kStreamFrom;
                if (resume) t->paused_ = false;
            }
            if (resume) curl_easy_pause(static_cast<CURL*>(t->easy_), CURLPAUSE_CONT);
        }
        resuming.clear();
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
            if (t) Finish(t, msg->data.result);
        }
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

}  // namespace relay
