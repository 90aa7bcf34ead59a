#include "RelayServer.h"

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <thread>

#include "Connection.h"
#include "Limits.h"
#include "Upstream.h"

namespace relay {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

std::size_t LoopCount() {
    unsigned cores = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(cores, 1, 8);
}

}  // namespace

RelayServer::RelayServer()
    : loops_([] {
          std::vector<std::unique_ptr<asio::io_context>> loops;
          for (std::size_t i = 0; i < LoopCount(); ++i)
              loops.push_back(std::make_unique<asio::io_context>(1));
          return loops;
      }()),
      acceptor_(*loops_[0]),
      retry_(*loops_[0]) {}

bool RelayServer::Bind(const std::string& host, int port) {
    boost::system::error_code ec;
    tcp::endpoint endpoint(asio::ip::make_address_v4(host, ec), static_cast<unsigned short>(port));
    if (ec) return false;
    acceptor_.open(tcp::v4(), ec);
    if (ec) return false;
        // SO_REUSEADDR only (a restarted relay may bind beside connections in
        // TIME_WAIT); SO_REUSEPORT would let a second relay share the port and
        // split the traffic. Windows needs exclusive use for the same effect.
#ifdef _WIN32
    BOOL yes = TRUE;
    setsockopt(acceptor_.native_handle(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
               reinterpret_cast<const char*>(&yes), sizeof(yes));
#else
    acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
#endif
    acceptor_.bind(endpoint, ec);
    if (ec) return false;
    acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    return !ec;
}

void RelayServer::Serve() {
    // Made only once the address is ours: a relay that cannot bind ends at once.
    for (std::size_t i = 0; i < loops_.size(); ++i) upstreams_.push_back(new Upstream(*loops_[i]));
    Accept();
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < loops_.size(); ++i) {
        threads.emplace_back([loop = loops_[i].get()] {
            auto work = asio::make_work_guard(*loop);
            loop->run();
        });
    }
    auto work = asio::make_work_guard(*loops_[0]);
    loops_[0]->run();
    for (auto& t : threads) t.join();
}

void RelayServer::Accept() {
    std::size_t index = next_;
    next_ = (next_ + 1) % loops_.size();
    acceptor_.async_accept(
        loops_[index]->get_executor(),
        [this, index](const boost::system::error_code& ec, tcp::socket socket) {
            if (ec) {
                // Out of descriptors or an aborted handshake: try again shortly.
                retry_.expires_after(std::chrono::milliseconds(5));
                retry_.async_wait([this](const boost::system::error_code&) { Accept(); });
                return;
            }
            if (Connection::Open() >= kMaxConnections) {
                // Refused at once rather than queued behind the others.
                boost::system::error_code ignored;
                socket.close(ignored);
            } else {
                boost::system::error_code ignored;
                socket.set_option(tcp::no_delay(true), ignored);
                auto connection = std::make_shared<Connection>(std::move(socket),
                                                               *upstreams_[index], clientPort_);
                asio::post(*loops_[index], [connection] { connection->Start(); });
            }
            Accept();
        });
}

}  // namespace relay
