#include "Http1Road.h"

#include <openssl/ssl.h>

#include <boost/asio/post.hpp>

#include "Http1Connection.h"
#include "Limits.h"
#include "Transfer.h"

namespace relay {
namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

// Kept per client port; more idle connections than this are closed.
constexpr std::size_t kIdlePerPort = 64;
// The client may have closed a connection idle this long; a fresh one is
// cheaper than a failed try.
constexpr std::chrono::seconds kIdleReuse{60};
constexpr std::chrono::seconds kTick{1};

asio::ssl::context ClientTls() {
    asio::ssl::context tls(asio::ssl::context::tls_client);
    // The game client signs its own certificate, which no store holds; the
    // host is always 127.0.0.1 (LoopbackUrl).
    tls.set_verify_mode(asio::ssl::verify_none);
    // h2 is offered too: a client that picks it is served by libcurl.
    static const unsigned char kProtocols[] = "\x02h2\x08http/1.1";
    SSL_CTX_set_alpn_protos(tls.native_handle(), kProtocols, sizeof kProtocols - 1);
    return tls;
}

}  // namespace

Http1Road::Http1Road(asio::io_context& loop,
                     std::function<void(const std::shared_ptr<Transfer>&)> toHttp2)
    : loop_(loop), tls_(ClientTls()), toHttp2_(std::move(toHttp2)), tick_(loop) {}

void Http1Road::Start(const std::shared_ptr<Transfer>& transfer) {
    if (!ticking_) {
        ticking_ = true;
        Tick();
    }
    if (auto connection = TakeIdle(transfer->Request().port)) {
        Send(connection, transfer, /*reused=*/true);
        return;
    }
    Open(transfer);
}

std::shared_ptr<Http1Connection> Http1Road::TakeIdle(int port) {
    auto it = idle_.find(port);
    if (it == idle_.end()) return nullptr;
    auto& idle = it->second;
    Clock::time_point now = Clock::now();
    while (!idle.empty()) {
        std::shared_ptr<Http1Connection> connection = std::move(idle.back());
        idle.pop_back();
        if (now - connection->idleSince < kIdleReuse) return connection;
    }
    return nullptr;
}

void Http1Road::Keep(const std::shared_ptr<Http1Connection>& connection) {
    auto& idle = idle_[connection->Port()];
    if (idle.size() >= kIdlePerPort) return;  // closed as it goes
    connection->idleSince = Clock::now();
    idle.push_back(connection);
}

void Http1Road::Open(const std::shared_ptr<Transfer>& transfer) {
    auto connection =
        std::make_shared<Http1Connection>(loop_, tls_.native_handle(), transfer->Request().port,
                                          static_cast<Http1Connection::Owner&>(*this));
    connection->Open([this, connection, transfer](std::string error, bool http2) {
        if (!error.empty()) {
            transfer->End(false, std::move(error));
            return;
        }
        if (http2) {
            toHttp2_(transfer);
            return;
        }
        Send(connection, transfer, /*reused=*/false);
    });
}

void Http1Road::Send(const std::shared_ptr<Http1Connection>& connection,
                     const std::shared_ptr<Transfer>& transfer, bool reused) {
    connection->deadline = Clock::now() + std::chrono::milliseconds(kUpstreamAnswerMs);
    connection->busyAt = busy_.size();
    busy_.push_back(connection);
    connection->Exchange(transfer, reused);
}

void Http1Road::Answered(const std::shared_ptr<Http1Connection>& connection,
                         std::shared_ptr<Transfer> transfer, Http1Connection::Outcome outcome,
                         std::string error) {
    std::size_t at = connection->busyAt;
    if (at + 1 < busy_.size()) {
        busy_[at] = std::move(busy_.back());
        if (auto moved = busy_[at].lock()) moved->busyAt = at;
    }
    busy_.pop_back();
    using Outcome = Http1Connection::Outcome;
    switch (outcome) {
        case Outcome::Kept:
            // Ready before the caller hears of the answer, so that its next
            // request finds it.
            Keep(connection);
            transfer->End(true, {});
            return;
        case Outcome::Closed:
            transfer->End(true, {});
            return;
        case Outcome::Dead:
            // Tried once more on a fresh connection, as a kept-alive
            // connection may have been closed by the client meanwhile.
            if (connection->Reused()) {
                Open(transfer);
                return;
            }
            [[fallthrough]];
        case Outcome::Failed:
            transfer->End(false, std::move(error));
            return;
    }
}

void Http1Road::Tick() {
    Clock::time_point now = Clock::now();
    std::vector<std::shared_ptr<Http1Connection>> late;
    for (const auto& weak : busy_) {
        auto connection = weak.lock();
        if (connection && now >= connection->deadline) late.push_back(std::move(connection));
    }
    for (const auto& connection : late) {
        connection->Expire("Operation timed out after " + std::to_string(kUpstreamAnswerMs) +
                           " milliseconds");
    }
    tick_.expires_after(kTick);
    tick_.async_wait([this](const boost::system::error_code& ec) {
        if (!ec) Tick();
    });
}

}  // namespace relay
