#include "Upstream.h"

#include <curl/curl.h>

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>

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
    notify_(true);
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

// A socket libcurl uses, opened and closed through the loop so that the loop
// can wait on it.
struct Upstream::Watch {
    explicit Watch(boost::asio::io_context& loop) : socket(loop) {}
    boost::asio::ip::tcp::socket socket;
    int wanted = 0;  // CURL_POLL_IN / OUT / INOUT, 0 for none
    bool reading = false, writing = false, closed = false;
};

Upstream::Upstream(boost::asio::io_context& loop) : loop_(loop), timer_(loop) {
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, 256L);
    curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &Upstream::OnSocket);
    curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &Upstream::OnTimer);
    curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
    multi_ = multi;
}

curl_socket_t Upstream::OpenSocket(void* self, curlsocktype purpose, curl_sockaddr* addr) {
    auto* up = static_cast<Upstream*>(self);
    if (purpose != CURLSOCKTYPE_IPCXN || addr->socktype != SOCK_STREAM) return CURL_SOCKET_BAD;
    auto watch = std::make_shared<Watch>(up->loop_);
    boost::system::error_code ec;
    watch->socket.open(
        addr->family == AF_INET6 ? boost::asio::ip::tcp::v6() : boost::asio::ip::tcp::v4(), ec);
    if (ec) return CURL_SOCKET_BAD;
    curl_socket_t fd = watch->socket.native_handle();
    up->watches_[fd] = std::move(watch);
    return fd;
}

int Upstream::CloseSocket(void* self, curl_socket_t fd) {
    auto* up = static_cast<Upstream*>(self);
    auto it = up->watches_.find(fd);
    if (it == up->watches_.end()) return 0;
    it->second->closed = true;
    boost::system::error_code ignored;
    it->second->socket.close(ignored);
    up->watches_.erase(it);
    return 0;
}

int Upstream::OnSocket(CURL*, curl_socket_t fd, int what, void* self, void*) {
    auto* up = static_cast<Upstream*>(self);
    auto it = up->watches_.find(fd);
    if (it == up->watches_.end()) return 0;
    it->second->wanted = what == CURL_POLL_REMOVE ? 0 : what;
    up->Arm(it->second);
    return 0;
}

void Upstream::Arm(const std::shared_ptr<Watch>& watch) {
    if (watch->closed) return;
    curl_socket_t fd = watch->socket.native_handle();
    if ((watch->wanted & CURL_POLL_IN) && !watch->reading) {
        watch->reading = true;
        watch->socket.async_wait(boost::asio::socket_base::wait_read,
                                 [this, watch, fd](const boost::system::error_code& ec) {
                                     watch->reading = false;
                                     if (ec || watch->closed || !(watch->wanted & CURL_POLL_IN))
                                         return;
                                     Act(fd, CURL_CSELECT_IN);
                                     Arm(watch);
                                 });
    }
    if ((watch->wanted & CURL_POLL_OUT) && !watch->writing) {
        watch->writing = true;
        watch->socket.async_wait(boost::asio::socket_base::wait_write,
                                 [this, watch, fd](const boost::system::error_code& ec) {
                                     watch->writing = false;
                                     if (ec || watch->closed || !(watch->wanted & CURL_POLL_OUT))
                                         return;
                                     Act(fd, CURL_CSELECT_OUT);
                                     Arm(watch);
                                 });
    }
}

int Upstream::OnTimer(CURLM*, long timeoutMs, void* self) {
    auto* up = static_cast<Upstream*>(self);
    if (timeoutMs == 0) {
        // Done as soon as libcurl returns, without a timer.
        up->kick_ = true;
        if (!up->starting_ && !up->kickPosted_) {
            up->kickPosted_ = true;
            boost::asio::post(up->loop_, [up] {
                up->kickPosted_ = false;
                up->Kick();
            });
        }
        return 0;
    }
    up->timer_.cancel();
    if (timeoutMs < 0) return 0;
    up->timer_.expires_after(std::chrono::milliseconds(timeoutMs));
    up->timer_.async_wait([up](const boost::system::error_code& ec) {
        if (!ec) up->Act(CURL_SOCKET_TIMEOUT, 0);
    });
    return 0;
}

void Upstream::Kick() {
    while (kick_) {
        kick_ = false;
        Act(CURL_SOCKET_TIMEOUT, 0);
    }
}

void Upstream::Act(curl_socket_t fd, int events) {
    CURLM* multi = static_cast<CURLM*>(multi_);
    int running = 0;
    curl_multi_socket_action(multi, fd, events, &running);
    if (kick_) {
        kick_ = false;
        curl_multi_socket_action(multi, CURL_SOCKET_TIMEOUT, 0, &running);
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
        if (t) Finish(t, msg->data.result);
    }
    Kick();
}

std::shared_ptr<Transfer> Upstream::Start(Outbound request, std::function<void(bool)> notify) {
    auto transfer = std::make_shared<Transfer>();
    Transfer& t = *transfer;
    t.owner_ = this;
    t.request_ = std::move(request);
    t.notify_ = std::move(notify);
    CURL* easy = nullptr;
    if (!idleHandles_.empty()) {
        easy = static_cast<CURL*>(idleHandles_.back());
        idleHandles_.pop_back();
    } else if ((easy = NewHandle())) {
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &Upstream::OpenSocket);
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
        curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &Upstream::CloseSocket);
        curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
    }
    if (!easy) {
        std::lock_guard lock(t.mutex_);
        t.done_ = true;
        t.error_ = "curl_easy_init failed";
        t.Tell();
        t.notify_ = nullptr;
        return transfer;
    }
    t.easy_ = easy;
    const Outbound& out = t.request_;
    curl_slist* headers = nullptr;
    auto add = [&](const std::string& line) {
        if (curl_slist* grown = curl_slist_append(headers, line.c_str())) headers = grown;
    };
    for (const auto& [name, value] : out.headers) {
        // "Name;" is libcurl's way to send a header with an empty value.
        add(value.empty() ? name + ";" : name + ": " + value);
    }
    // Keep libcurl from adding headers that the caller did not send.
    if (!HasHeader(out, "Accept")) add("Accept:");
    if (!HasHeader(out, "Content-Type")) add("Content-Type:");
    add("Expect:");
    t.headerList_ = headers;

    curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorText_);
    curl_easy_setopt(easy, CURLOPT_URL, out.url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    // The method and body options of the handle's previous request go.
    curl_easy_setopt(easy, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, out.method.c_str());
    if (out.method == "HEAD") curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    if (out.hasBody) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(out.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, out.body.data());
    } else if (CarriesContent(out.method)) {
        // Without a body these methods still say "Content-Length: 0", as
        // HTTP clients do; a server would otherwise wait for the close.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    active_.push_back(transfer);
    // libcurl asks for its timeout work at once; the caller runs it (Kick)
    // once it holds the transfer.
    starting_ = true;
    curl_multi_add_handle(static_cast<CURLM*>(multi_), easy);
    starting_ = false;
    return transfer;
}

void Upstream::Resume(const std::shared_ptr<Transfer>& transfer) {
    Transfer* t = transfer.get();
    if (!t->easy_) return;
    {
        std::lock_guard lock(t->mutex_);
        if (!t->paused_ || t->bytes_.size() >= kStreamFrom) return;
        t->paused_ = false;
    }
    curl_easy_pause(static_cast<CURL*>(t->easy_), CURLPAUSE_CONT);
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

    std::function<void(bool)> notify;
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
        // The connection is held by its callback; let it go.
        notify.swap(t->notify_);
    }
    auto it = std::find_if(active_.begin(), active_.end(),
                           [t](const std::shared_ptr<Transfer>& a) { return a.get() == t; });
    if (it != active_.end()) {
        *it = std::move(active_.back());
        active_.pop_back();
    }
    if (notify) notify(false);
}

}  // namespace relay
